#!/usr/bin/env bash
# The programs' own command lines, run from the build folder: --version of all three names the
# project's version; kelvane-sim refuses a rate it does not have and a link it could not place
# (exit code, a message that says why, no port printed, nothing left behind), and starts with a
# rate and a link it can take.
# Usage: programs_test.sh BUILD_DIR VERSION
set -euo pipefail
bin=$1 version=$2
tmp=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# run CODE COMMAND...: runs it with no input, its standard output in $out and error in $err;
# fails unless it exits with CODE. A simulator that starts where it should refuse serves until
# stopped: the time limit ends it (exit 124), far above any start.
run() {
    local want=$1 code=0
    shift
    timeout 120 "$@" </dev/null >"$tmp/out" 2>"$tmp/err" || code=$?
    out=$(cat "$tmp/out") err=$(cat "$tmp/err")
    [ "$code" = "$want" ] || fail "$*: exit $code, not $want: $out $err"
}

for program in kelvane kelvane-cli kelvane-sim; do
    run 0 "$bin/$program" --version
    [ "$out" = "$program $version" ] || fail "$program --version: '$out', not '$program $version'"
done
run 0 "$bin/kelvane" --help
grep -q -- '--version' <<<"$out" || fail "kelvane --help does not name --version"
run 0 "$bin/kelvane-sim" --help
for command in "finger N" "fault KIND" restart status quit; do
    grep -q "^  $command" <<<"$out" || fail "kelvane-sim --help does not list the control command '$command'"
done

# Rates it does not have (921600: the baud list's row Set BaudRate cannot choose): refused
# before anything starts, with the module's rates.
for rate in 1234 0 -9600 115200x "" 921600; do
    run 2 "$bin/kelvane-sim" --quiet --baud "$rate"
    [ -z "$out" ] || fail "--baud '$rate': the simulator printed a port: $out"
    grep -q "the rates are 9600, 19200, 38400, 57600, 115200, 230400 and 460800$" <<<"$err" \
        || fail "--baud '$rate': the rates are not named: $err"
done

# Links it cannot place: the reason, no port, no "linked at", exit 1; a file in the way stays.
echo "not a link" >"$tmp/file"
for link in /nonexistent/dir/tty "$tmp/file" "$tmp"; do
    run 1 "$bin/kelvane-sim" --quiet --link "$link"
    [ -z "$out" ] || fail "--link $link: the simulator printed a port: $out"
    grep -q "$link" <<<"$err" || fail "--link $link: the message does not name it: $err"
    ! grep -qi "linked" <<<"$err" || fail "--link $link: says it is linked: $err"
done
[ "$(cat "$tmp/file")" = "not a link" ] || fail "the file in the link's place was changed"

# A rate and a link it can take: the port is printed, the link points at it until quit.
coproc SIM { exec "$bin/kelvane-sim" --quiet --baud 57600 --link "$tmp/ttySIM" 2>"$tmp/err"; }
sim_pid=$SIM_PID
read -r -t 60 port <&"${SIM[0]}" || fail "no port printed: $(cat "$tmp/err")"
[ "$(readlink "$tmp/ttySIM")" = "$port" ] || fail "the link does not point at $port"
grep -q "linked at $tmp/ttySIM" "$tmp/err" || fail "no 'linked at' line: $(cat "$tmp/err")"
echo status >&"${SIM[1]}"
status=
while read -r -t 60 line <&"${SIM[0]}"; do
    status+="$line"$'\n'
    [[ $line == baud* ]] && break
done
grep -q "^baud 57600 " <<<"$status" || fail "the module does not run at 57600: $status"
echo quit >&"${SIM[1]}"
code=0
wait "$sim_pid" || code=$?
sim_pid=
[ "$code" = 0 ] || fail "quit: exit $code"
[ ! -e "$tmp/ttySIM" ] && [ ! -L "$tmp/ttySIM" ] || fail "the link is left behind"
echo "ok: programs"
