# Turns the records of dist/help-records.awk into help2man include text (roff).
#   -v mode=command -v name=NAME   one subcommand's help as a subsection "NAME" of COMMANDS: its
#                                  text, usage, arguments and options (not --help), examples
#   -v mode=sections               the sections from the Environment heading on, each a section
#                                  of its own: help2man files them all under ENVIRONMENT, which
#                                  this replaces ([=ENVIRONMENT]); Exit codes become EXIT STATUS
BEGIN { FS = "\t"; lifting = 0; run = 0 }

function esc(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    if (s ~ /^[.']/)
        s = "\\&" s
    return s
}
function text_line(s) {
    if (!run)
        print ".PP"
    run = 1
    print esc(s)
}
function item(term, text, font) {
    run = 0
    print ".TP"
    print "\\f" font esc(term) "\\fR"
    print esc(text)
}
function section_name(heading) {
    if (heading == "Environment")
        return "=ENVIRONMENT"
    if (heading ~ /^Exit (codes|status)$/)
        return "EXIT STATUS"
    return toupper(heading)
}

mode == "command" && !started { print ".SS \"" esc(name) "\""; started = 1 }

mode == "command" && $1 == "para" && $2 == "" { text_line($3); next }
mode == "command" && $1 == "usage" { run = 0; print ".PP"; print "Usage: \\fB" esc($2) "\\fR"; next }
mode == "command" && $1 == "item" && $2 == "Examples" {
    if (!examples) { run = 0; print ".PP"; print "Examples:"; print ".RS"; print ".nf"; examples = 1 }
    print esc($3)
    next
}
mode == "command" && $1 == "item" && $3 !~ /^-h,--help$/ {
    if (examples) { print ".fi"; print ".RE"; examples = 0 }
    item($3, $4, $3 ~ /^-/ ? "B" : "I")
    next
}
mode == "command" && $1 == "para" { if (examples) { print ".fi"; print ".RE"; examples = 0 } text_line($3); next }

mode == "sections" && $1 != "usage" && $2 == "Environment" { lifting = 1 }
mode == "sections" && lifting && $2 != current {
    current = $2
    run = 0
    print ""
    print "[" section_name(current) "]"
}
mode == "sections" && lifting && $1 == "item" && $4 != "" { item($3, $4, "B"); next }
mode == "sections" && lifting && $1 == "item" { text_line($3); next }
mode == "sections" && lifting && $1 == "para" { text_line($3); next }

END { if (examples) { print ".fi"; print ".RE" } }
