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
TABLES=$(
    tables <<<"$main"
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
