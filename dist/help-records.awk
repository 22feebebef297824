# Reads a program's --help text (CLI11's layout: a heading line ending in ':', items indented by
# two spaces with their text after a gap of two or more spaces, continuation lines indented
# further) and prints one record a line, fields separated by tabs:
#   item <heading> <term> <text>     an item of a section (text empty when the line has no gap)
#   para <heading> <text>            a line of running text (the heading is "" before the first)
#   usage <text>                     the "Usage: ..." line, without "Usage: "
# A continuation line is joined to the item before it with one space.
function flush() {
    if (term != "")
        printf "item\t%s\t%s\t%s\n", heading, term, text
    term = ""; text = ""
}
BEGIN { heading = ""; term = ""; text = "" }
{ sub(/\r$/, "") }
/^Usage: / { flush(); sub(/^Usage: /, ""); printf "usage\t%s\n", $0; next }
/^[^ \t].*:[ \t]*$/ { flush(); heading = $0; sub(/:[ \t]*$/, "", heading); next }
/^[ \t]*$/ { flush(); next }
/^  [^ \t]/ {
    flush()
    line = substr($0, 3)
    gap = match(line, /  +/)
    if (gap) {
        term = substr(line, 1, gap - 1)
        text = substr(line, gap + RLENGTH)
    } else {
        term = line
    }
    next
}
/^   / && term != "" { line = $0; sub(/^ +/, "", line); text = text (text == "" ? "" : " ") line; next }
{ flush(); line = $0; sub(/^ +/, "", line); printf "para\t%s\t%s\n", heading, line }
END { flush() }
