# bash completion for kelvane-cli: its subcommands, the global options and the subcommand's,
# module command names after `send` (from `kelvane-cli send --list`), ports after -p/--port,
# --from and --to (from `kelvane-cli ports`, with sim and sim:MODEL), files and folders where an
# argument names one. The tables below (the rates after -b/--baud too) are made from the
# program's help when it is built.

# @TABLES@

# The models a simulated module (sim:MODEL, --sim MODEL) can be.
_kelvane_cli_models=(KT06 KT17 KT22 KT41 KT63 KT63A PLX290 PLX340T)

# The value name (PORT, FILE, [MODEL], ...) of option $1 in table $2..., or nothing.
_kelvane_cli_value_of() {
    local option=$1 entry
    shift
    for entry in "$@"; do
        [[ ${entry%%:*} == "$option" ]] && { printf '%s\n' "${entry#*:}"; return; }
    done
}

# Adds the candidates for a value or argument named $1 (PORT, DIR, ...) that begin with $cur.
_kelvane_cli_values() {
    local cli=$2 words
    case ${1//[\[\].]/} in
    PORT)
        words=$({
            "$cli" ports 2>/dev/null | awk '{ print $1 }'
            printf '%s\n' sim "${_kelvane_cli_models[@]/#/sim:}"
        } | awk '!seen[$0]++')
        COMPREPLY+=($(compgen -W "$words" -- "$cur")) ;;
    MODEL) COMPREPLY+=($(compgen -W "${_kelvane_cli_models[*]}" -- "$cur")) ;;
    RATE) COMPREPLY+=($(compgen -W "${_kelvane_cli_rates[*]}" -- "$cur")) ;;
    COMMAND)
        words=$("$cli" send --list 2>/dev/null | awk '{ print $1 }')
        COMPREPLY+=($(compgen -W "$words" -- "$cur")) ;;
    DIR)
        compopt -o filenames 2>/dev/null
        COMPREPLY+=($(compgen -d -- "$cur")) ;;
    FILE | VALUE)
        compopt -o filenames 2>/dev/null
        COMPREPLY+=($(compgen -f -- "$cur")) ;;
    esac
}

_kelvane_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n := || return
    else
        words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
        cur=${words[cword]} prev=${words[cword - 1]}
    fi
    local cli=${words[0]} command= value= i word arg=0
    local reply=() replyvalues=() replyargs=()
    local names=("${_kelvane_cli_commands[@]%%:*}")

    # The subcommand is the first word that is neither an option nor an option's value.
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ $word == -* ]]; then
            [[ $word == *=* ]] && continue
            value=$(_kelvane_cli_value_of "$word" "${_kelvane_cli_global_values[@]}" "${replyvalues[@]}")
            # An optional value ([MODEL]) is taken only when written in capitals.
            if [[ $value == \[* ]]; then
                [[ ${words[i + 1]} =~ ^[A-Z0-9_]+$ ]] && ((i++))
            elif [[ -n $value ]]; then
                ((i++))
            fi
        elif [[ -z $command ]]; then
            command=$word
            _kelvane_cli_command_table "$command"
        else
            ((arg++))
        fi
    done

    COMPREPLY=()
    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*} cur=${cur#*=}
    fi
    value=$(_kelvane_cli_value_of "$prev" "${_kelvane_cli_global_values[@]}" "${replyvalues[@]}")
    if [[ -n $value ]]; then
        _kelvane_cli_values "$value" "$cli"
        # An optional value may be left out: the subcommand may come instead.
        [[ $value == \[* && -z $command ]] && COMPREPLY+=($(compgen -W "${names[*]}" -- "$cur"))
    elif [[ $cur == -* ]]; then
        local options=$(printf '%s\n' "${_kelvane_cli_global_options[@]%%:*}" "${reply[@]%%:*}" | awk '!seen[$0]++')
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "${names[*]}" -- "$cur"))
    elif ((${#replyargs[@]})); then
        # A last argument written NAME... takes every word after it.
        local last=$((${#replyargs[@]} - 1))
        if ((arg <= last)); then
            _kelvane_cli_values "${replyargs[arg]}" "$cli"
        elif [[ ${replyargs[last]} == *... ]]; then
            _kelvane_cli_values "${replyargs[last]}" "$cli"
        fi
    fi
    declare -F __ltrim_colon_completions >/dev/null && __ltrim_colon_completions "$cur"
    return 0
}
complete -F _kelvane_cli kelvane-cli
