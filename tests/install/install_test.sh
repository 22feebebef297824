#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR as the README says (`cmake --install --strip`)
# and checks what a user gets: the three programs start and are stripped (and kelvane-cli's
# port-list module, found from where the program is), the desktop entry and
# its AppStream metadata validate and their names resolve, every icon is the size its folder
# names, the three man pages are compressed and render without a warning with the sections the
# help cannot carry, the shell completions work (completion_check.sh). Then, when cpack and
# dpkg-deb are at hand, builds the .deb into the same temporary folder and checks it holds the
# same files, stripped, declares its dependencies and passes lintian without an error. Writes
# nothing outside its temporary folder but CMake's install_manifest.txt.
# Usage: install_test.sh BUILD_DIR CMAKE CPACK WITH_MAN(0|1)
set -euo pipefail
build=$1 cmake=$2 cpack=$3 with_man=$4
here=$(cd "$(dirname "$0")" && pwd)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in file readelf desktop-file-validate appstreamcli man; do
    command -v $tool >/dev/null || fail "$tool is not installed (scripts/install-deps)"
done

root=$tmp/root
DESTDIR=$root "$cmake" --install "$build" --prefix /usr --strip >"$tmp/install.log" \
    || { cat "$tmp/install.log" >&2; fail "cmake --install"; }

programs=(kelvane kelvane-cli kelvane-sim)
metainfo=usr/share/metainfo/invalid.kelvane.kelvane.metainfo.xml
expected=(usr/share/applications/kelvane.desktop "$metainfo"
          usr/share/bash-completion/completions/kelvane-cli usr/share/zsh/vendor-completions/_kelvane-cli
          usr/share/doc/kelvane/copyright usr/share/doc/kelvane/changelog.gz)
for p in "${programs[@]}"; do
    expected+=("usr/bin/$p")
    [ "$with_man" = 1 ] && expected+=("usr/share/man/man1/$p.1.gz")
done
for size in 16 32 48 64 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/kelvane.png")
done
for f in "${expected[@]}"; do
    [ -s "$root/$f" ] || fail "$f is missing or empty"
done
# kelvane-cli's port-list module, in the library folder's kelvane/ (lib/ or lib/<multiarch>/).
module=$(cd "$root" && find usr/lib -path '*/kelvane/kelvane-ports.so' -type f)
[ -n "$module" ] || fail "kelvane-ports.so is not installed in a lib/kelvane/ folder"

# Each program answers from where it was installed.
for run in "kelvane --help" "kelvane --version" "kelvane-cli --help" "kelvane-cli --version" \
           "kelvane-sim --help" "kelvane-sim --version"; do
    set -- $run
    out=$("$root/usr/bin/$1" "$2" 2>&1) || fail "$run: exit $?: $out"
    [ -n "$out" ] || fail "$run printed nothing"
done
# The installed kelvane-cli finds its port-list module.
out=$("$root/usr/bin/kelvane-cli" ports 2>&1) || fail "kelvane-cli ports: exit $?: $out"
grep -q '^sim ' <<<"$out" || fail "kelvane-cli ports lists no simulated module: $out"

# stripped: no symbol table, no debug sections. $1: the root the programs are under.
check_stripped() {
    for p in "${programs[@]}"; do
        file -b "$1/usr/bin/$p" | grep -q ', stripped' || fail "$p is not stripped: $(file -b "$1/usr/bin/$p")"
        ! readelf -SW "$1/usr/bin/$p" | grep -q '\.debug_' || fail "$p has debug sections"
    done
    file -b "$1/$module" | grep -q ', stripped' || fail "$module is not stripped: $(file -b "$1/$module")"
}
check_stripped "$root"

desktop=$root/usr/share/applications/kelvane.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
grep -q '^Name\[zh_CN\]=.' "$desktop" && grep -q '^Comment\[zh_CN\]=.' "$desktop" \
    || fail "the desktop entry has no Name[zh_CN] or Comment[zh_CN]"
appstreamcli validate --no-net "$root/$metainfo" >"$tmp/appstream.log" 2>&1 \
    || { cat "$tmp/appstream.log" >&2; fail "appstreamcli validate"; }
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$root/$metainfo")
[ -f "$root/usr/share/applications/$launchable" ] || fail "metainfo launches $launchable, which is not installed"

# PNG width and height are the big-endian words at bytes 16 and 20.
for size in 16 32 48 64 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
    [ -f "$png" ] || fail "Icon=$icon_name has no ${size}x${size} icon"
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
    w=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 )) h=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "${size}x${size}/apps/$icon_name.png is ${w}x${h}"
done

# A man page: compressed, plain ASCII source (other text as groff escapes, so that "µs" does not
# turn into "??s"), rendered by man without a warning, with the sections given after $1.
check_man_page() {
    local name=$1 page=$root/usr/share/man/man1/$1.1.gz
    shift
    gzip -t "$page" || fail "$name.1.gz is not gzip"
    zcat "$page" | grep -q "^\.TH \"\?${name^^}\"\? \"\?1" || fail "$name.1 has no title"
    ! zcat "$page" | LC_ALL=C grep -q '[^[:print:][:space:]]' || fail "$name.1 has text outside ASCII"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --nh --nj --warnings=w -E UTF-8 -l "$page" 2>&1 >"$tmp/$name.txt")
    [ -z "$warnings" ] || fail "man $name: $warnings"
    ! grep -q '??' "$tmp/$name.txt" || fail "man $name: text outside ASCII was lost: $(grep '??' "$tmp/$name.txt")"
    for section in "$@"; do
        grep -qx "$section" "$tmp/$name.txt" || fail "man $name has no $section section"
    done
}
if [ "$with_man" = 1 ]; then
    check_man_page kelvane OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES
    check_man_page kelvane-sim OPTIONS "EXIT STATUS" FILES EXAMPLES
    grep -q 'restart' "$tmp/kelvane-sim.txt" || fail "man kelvane-sim lacks the control commands"
    check_man_page kelvane-cli OPTIONS COMMANDS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES
    env=$(sed -n '/^ENVIRONMENT$/,/^[A-Z]/p' "$tmp/kelvane-cli.txt")
    for var in KELVANE_PORT KELVANE_BAUD NO_COLOR LANG; do
        grep -q "$var" <<<"$env" || fail "man kelvane-cli: ENVIRONMENT lacks $var"
    done
    # Every subcommand of the program's help has its part, with every option its help names.
    cli=$root/usr/bin/kelvane-cli
    commands=$(sed -n '/^COMMANDS$/,/^[A-Z]/p' "$tmp/kelvane-cli.txt")
    subs=$("$cli" --help | awk '/^Subcommands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [a-z]/ { print $1 }' | tr -d ,)
    [ -n "$subs" ] || fail "kelvane-cli --help names no subcommands"
    for sub in $subs; do
        grep -q "^   $sub\b" <<<"$commands" || fail "man kelvane-cli: COMMANDS lacks $sub"
        for option in $("$cli" "$sub" --help | grep '^  -' | grep -o -- '--[a-z][a-z-]*' | grep -vx -- --help); do
            grep -qF -- "$option" <<<"$commands" || fail "man kelvane-cli: $sub lacks $option"
        done
    done
fi

bash "$here/completion_check.sh" "$root"

if ! command -v dpkg-deb >/dev/null || [ ! -x "$cpack" ]; then
    echo "no cpack or dpkg-deb: package not checked"
    exit 0
fi
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/deb" >"$tmp/cpack.log" 2>&1 \
    || { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$tmp"/deb/kelvane_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no kelvane_*.deb"
deb=${debs[0]}

# The package holds exactly the files the install placed.
(cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$tmp/installed"
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$tmp/packed"
diff -u "$tmp/installed" "$tmp/packed" || fail "package and install differ"
dpkg-deb -x "$deb" "$tmp/unpacked"
check_stripped "$tmp/unpacked"

[ "$(dpkg-deb -f "$deb" Package)" = kelvane ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 qt6-qpa-plugins; do
    [[ ", $depends," == *", $dep "* || ", $depends," == *", $dep,"* ]] || fail "Depends lacks $dep: $depends"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"

command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps)"
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || true
! grep '^E:' "$tmp/lintian.log" >&2 || fail "lintian finds errors in the package"
echo "ok: $(basename "$deb")"
