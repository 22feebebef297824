#!/usr/bin/env bash
# Writes the help2man include file that kelvane-cli's help cannot carry in help2man's own
# layout: a COMMANDS section with every subcommand's help (its arguments, options and examples),
# and the sections of the help from its Environment heading on (Output, Exit codes, ...), each a
# section of its own. Made from the program at build time, so that the page follows its options.
# Usage: cli-include.sh KELVANE_CLI OUTPUT
set -euo pipefail
cli=$1 out=$2
dist=$(cd "$(dirname "$0")/.." && pwd)

records() { "$cli" "$@" --help | awk -f "$dist/help-records.awk"; }
roff() { awk -F '\t' -f "$dist/man/records-to-roff.awk" "$@"; }

main=$(records)
{
    echo "[COMMANDS]"
    while IFS=$'\t' read -r kind heading term _; do
        [ "$kind" = item ] && [ "$heading" = Subcommands ] || continue
        records "${term%%,*}" | roff -v mode=command -v name="$term"
    done <<<"$main"
    roff -v mode=sections <<<"$main"
} >"$out.tmp"
mv "$out.tmp" "$out"
