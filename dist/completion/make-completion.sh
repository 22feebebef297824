#!/usr/bin/env bash
# Writes a completion script of kelvane-cli from its template (bash or zsh), with the tables of
# subcommands, options and arguments read from the program's help at build time, so that the
# completion follows the program's options.
# Usage: make-completion.sh KELVANE_CLI TEMPLATE OUTPUT
set -euo pipefail
cli=$1 template=$2 out=$3
dist=$(cd "$(dirname "$0")/.." && pwd)

records() { "$cli" "$@" --help | awk -f "$dist/help-records.awk"; }
tables() { awk -f "$dist/completion/cli-tables.awk" "$@"; }

main=$(records)
# The module's rates, as --baud's help names them ("one of 9600, 19200, ... (default ...)").
rates=$(awk -F'\t' '$1 == "item" && $3 ~ /^-b,--baud/ { print $4 }' <<<"$main" \
        | sed -n 's/.*one of \([0-9, ]*\).*/\1/p' | tr -d ,)
[ -n "$rates" ] || { echo "make-completion.sh: --baud's help names no rates" >&2; exit 1; }
TABLES=$(
    tables <<<"$main"
    echo "_kelvane_cli_rates=(auto $rates)"
    echo "# The options (reply), those of them that take a value (replyvalues) and the"
    echo "# positionals (replyargs) of subcommand \$1."
    echo "_kelvane_cli_command_table() {"
    echo "    reply=() replyvalues=() replyargs=()"
    echo "    case \$1 in"
    while IFS=$'\t' read -r kind heading term _; do
        [ "$kind" = item ] && [ "$heading" = Subcommands ] || continue
        records "${term%%,*}" | tables -v command="${term//, /|}"
    done <<<"$main"
    echo "    esac"
    echo "}"
)
export TABLES
awk '$0 == "# @TABLES@" { print ENVIRON["TABLES"]; next } { print }' "$template" >"$out.tmp"
mv "$out.tmp" "$out"
