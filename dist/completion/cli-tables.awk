# Turns the records of dist/help-records.awk (of `kelvane-cli --help`, or with -v command=NAME of
# `kelvane-cli NAME --help`) into shell tables that bash and zsh both read:
#   main help:   _kelvane_cli_commands=('name:text' ...)          every subcommand and alias
#                _kelvane_cli_global_options=('-x:text' ...)      the global options
#                _kelvane_cli_global_values=('-x:VALUE' ...)      those that take a value
#   a command:   one branch of the case in _kelvane_cli_command_table (sets reply: options,
#                replyvalues: options that take a value, replyargs: the positionals in order)
# A value written [VALUE] is optional and keeps its brackets; a positional written NAME... takes
# every word from there on and keeps its dots.
BEGIN { FS = "\t" }
function quote(s) { gsub(/'/, "'\\''", s); return "'" s "'" }
# "-p,--port PORT ..." → names[] ("-p", "--port"), returns the value name ("PORT", "" for none)
function option_names(term, names,    parts, n, value) {
    n = split(term, parts, " ")
    value = n > 1 && parts[2] !~ /^(REQUIRED|Excludes:|Needs:)$/ ? parts[2] : ""
    return value "\t" split(parts[1], names, ",")
}
function add_option(term, text,    names, r, n, value, i) {
    r = option_names(term, names)
    value = substr(r, 1, index(r, "\t") - 1)
    n = substr(r, index(r, "\t") + 1) + 0
    for (i = 1; i <= n; i++) {
        options = options " " quote(names[i] ":" text)
        if (value != "")
            values = values " " quote(names[i] ":" value)
    }
}
$1 == "item" && $2 == "Options" { add_option($3, $4); next }
command == "" && $1 == "item" && $2 == "Subcommands" {
    n = split($3, names, /, */)
    for (i = 1; i <= n; i++)
        commands = commands " " quote(names[i] ":" $4)
    next
}
command != "" && $1 == "usage" {
    n = split($2, words, " ")
    for (i = 3; i <= n; i++) {
        w = words[i]
        gsub(/[][]/, "", w)
        if (w != "" && w != "OPTIONS")
            args = args " " w
    }
}
END {
    if (command == "") {
        print "_kelvane_cli_commands=(" commands " )"
        print "_kelvane_cli_global_options=(" options " )"
        print "_kelvane_cli_global_values=(" values " )"
    } else {
        print "    " command ")"
        print "        reply=(" options " )"
        print "        replyvalues=(" values " )"
        print "        replyargs=(" args " ) ;;"
    }
}
