#!/usr/bin/env bash
# Drives the installed completions of kelvane-cli as the shells do on <TAB>, against the
# installed program, and checks what they offer. bash: the function registered by `complete`,
# with bash-completion's helpers loaded (as bash-completion loads the script), the line split
# into COMP_WORDS as bash splits it (also at ':' and '='). zsh: the completion function with the
# completion system's builtins replaced by stand-ins that print what they are given (the zsh
# line editor cannot run here).
# Usage: completion_check.sh ROOT (the install's root: ROOT/usr/bin, ROOT/usr/share/...)
set -euo pipefail
root=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
bash_script=$root/usr/share/bash-completion/completions/kelvane-cli
zsh_script=$root/usr/share/zsh/vendor-completions/_kelvane-cli
export PATH=$root/usr/bin:$PATH

# The words the bash completion offers at the end of the line "kelvane-cli $1".
bash_offers() {
    bash -c '
        script=$1 line="kelvane-cli $2"
        source /usr/share/bash-completion/bash_completion || exit 1
        source "$script"
        complete -p kelvane-cli >/dev/null || { echo "no completion registered" >&2; exit 1; }
        read -ra parts <<<"$line"
        [[ $line == *" " ]] && parts+=("")
        COMP_WORDS=()
        for part in "${parts[@]}"; do
            while [[ $part =~ ^([^:=]*)([:=])(.*)$ ]]; do
                [[ -n ${BASH_REMATCH[1]} ]] && COMP_WORDS+=("${BASH_REMATCH[1]}")
                COMP_WORDS+=("${BASH_REMATCH[2]}")
                part=${BASH_REMATCH[3]}
            done
            COMP_WORDS+=("$part")
        done
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
        _kelvane_cli kelvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"
    ' bash "$bash_script" "$1"
}

# The same for zsh; the stand-ins do not filter by the word's beginning, as compadd would.
zsh_offers() {
    zsh -f -c '
        script=$1 line="kelvane-cli $2"
        compadd() {
            local arrays=0
            while [[ $1 == -* && $1 != -- ]]; do [[ $1 == -a ]] && arrays=1; shift; done
            [[ $1 == -- ]] && shift
            if (( arrays )); then for name in "$@"; do print -rl -- ${(P)name}; done
            else print -rl -- "$@"; fi
        }
        _describe() { while [[ $1 == -* ]]; do shift 2; done; print -rl -- ${${(P)2}%%:*} }
        _files() { print -r -- "<files $*>" }
        compset() { }
        words=(${(z)line})
        [[ $line == *" " ]] && words+=("")
        CURRENT=$#words
        source "$script"
    ' zsh "$zsh_script" "$1"
}

# offers SHELL EXPECTED LINE: every word of EXPECTED is offered at the end of "kelvane-cli LINE".
offers() {
    local got
    got=$("${1}_offers" "$3") || fail "$1 completion of 'kelvane-cli $3' failed"
    for want in $2; do
        grep -qxF -- "$want" <<<"$got" || fail "$1: 'kelvane-cli $3<TAB>' does not offer $want: $(echo $got)"
    done
}
# refuses SHELL UNWANTED LINE: no word of UNWANTED is offered.
refuses() {
    local got
    got=$("${1}_offers" "$3") || fail "$1 completion of 'kelvane-cli $3' failed"
    for word in $2; do
        ! grep -qxF -- "$word" <<<"$got" || fail "$1: 'kelvane-cli $3<TAB>' offers $word"
    done
}

[ -f "$bash_script" ] || fail "no bash completion at $bash_script"
[ -f "$zsh_script" ] || fail "no zsh completion at $zsh_script"
bash -n "$bash_script" || fail "bash completion: syntax"
command -v zsh >/dev/null || fail "zsh is not installed (scripts/install-deps)"
zsh -n "$zsh_script" || fail "zsh completion: syntax"
head -1 "$zsh_script" | grep -qx '#compdef kelvane-cli' || fail "zsh completion: no #compdef line"

# Every subcommand the program's help names is offered.
commands=$(kelvane-cli --help | awk '/^Subcommands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [a-z]/ { print $1 }' | tr -d ,)
[ -n "$commands" ] || fail "kelvane-cli --help names no subcommands"
for shell in bash zsh; do
    offers $shell "$commands" ""
    # Module commands come from `send --list` at completion time; ports from `ports`, with the
    # simulated ones; a subcommand's own options after it, the global ones too.
    offers $shell "get-enroll-count get-device-name" "send "
    offers $shell "sim sim:KT06 sim:PLX340T" "-p "
    offers $shell "sim sim:KT41" "copy --from sim --to "
    offers $shell "--verify --force --verbose --json" "restore --"
    offers $shell "auto 9600 115200 460800" "-b "
    refuses $shell "921600" "-b "
    offers $shell "KT06 PLX340T" "--sim "
    refuses $shell "--verify --list" "info --"
done
offers bash "send" "se"
refuses bash "ports info" "se"
offers bash "--verify --verbose" "restore --ver"
refuses bash "--force --list --all" "restore --ver"
offers bash "get-enroll-count" "-p sim send get-enroll-c"
# bash splits "sim:K" at the colon; what it puts in place of "K" is offered.
offers bash "KT06 KT41" "--port sim:K"
offers bash "sim sim:KT06" "--port=s"
echo "ok: completions"
