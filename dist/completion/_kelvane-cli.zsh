#compdef kelvane-cli
# zsh completion for kelvane-cli: its subcommands, the global options and the subcommand's (with
# their help texts), module command names after `send` (from `kelvane-cli send --list`), ports
# after -p/--port, --from and --to (from `kelvane-cli ports`, with sim and sim:MODEL), files and
# folders where an argument names one. The tables below are made from the program's help when
# it is built.

# @TABLES@

# The models a simulated module (sim:MODEL, --sim MODEL) can be.
_kelvane_cli_models=(KT06 KT17 KT22 KT41 KT63 KT63A PLX290 PLX340T)

# The value name (PORT, FILE, [MODEL], ...) of option $1 in table $2..., or nothing.
_kelvane_cli_value_of() {
    local option=$1 entry
    shift
    for entry in "$@"; do
        [[ ${entry%%:*} == "$option" ]] && { print -r -- "${entry#*:}"; return; }
    done
}

# The candidates for a value or argument named $1 (PORT, DIR, ...).
_kelvane_cli_values() {
    local cli=$2
    local -a found
    case ${1//[\[\].]/} in
    PORT)
        found=(${(f)"$("$cli" ports 2>/dev/null | awk '{ print $1 }')"} sim sim:${^_kelvane_cli_models})
        found=(${(u)found})
        compadd -a -- found ;;
    MODEL) compadd -a -- _kelvane_cli_models ;;
    RATE) compadd -a -- _kelvane_cli_rates ;;
    COMMAND)
        found=(${(f)"$("$cli" send --list 2>/dev/null | awk '{ print $1 }')"})
        compadd -a -- found ;;
    DIR) _files -/ ;;
    FILE | VALUE) _files ;;
    esac
}

_kelvane-cli() {
    local cli=$words[1] command= value= word i arg=0
    local cur=$words[CURRENT] prev=$words[CURRENT-1]
    local -a reply replyvalues replyargs names options
    names=(${_kelvane_cli_commands%%:*})

    # The subcommand is the first word that is neither an option nor an option's value.
    for ((i = 2; i < CURRENT; i++)); do
        word=$words[i]
        if [[ $word == -* ]]; then
            [[ $word == *=* ]] && continue
            value=$(_kelvane_cli_value_of "$word" $_kelvane_cli_global_values $replyvalues)
            # An optional value ([MODEL]) is taken only when written in capitals.
            if [[ $value == \[* ]]; then
                [[ $words[i+1] =~ '^[A-Z0-9_]+$' ]] && ((i++))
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

    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        compset -P '*='
    fi
    value=$(_kelvane_cli_value_of "$prev" $_kelvane_cli_global_values $replyvalues)
    if [[ -n $value ]]; then
        _kelvane_cli_values "$value" "$cli"
        # An optional value may be left out: the subcommand may come instead.
        [[ $value == \[* && -z $command ]] && _describe -t commands 'subcommand' _kelvane_cli_commands
    elif [[ $cur == -* ]]; then
        options=(${(u)_kelvane_cli_global_options} ${reply:|_kelvane_cli_global_options})
        _describe -t options 'option' options
    elif [[ -z $command ]]; then
        _describe -t commands 'subcommand' _kelvane_cli_commands
    elif (( $#replyargs )); then
        # A last argument written NAME... takes every word after it.
        if (( arg < $#replyargs )); then
            _kelvane_cli_values "$replyargs[arg+1]" "$cli"
        elif [[ $replyargs[-1] == *... ]]; then
            _kelvane_cli_values "$replyargs[-1]" "$cli"
        fi
    fi
    return 0
}

_kelvane-cli "$@"
