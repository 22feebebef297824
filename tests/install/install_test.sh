#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR as the README says (`cmake --install --strip`)
# and checks what a user gets: the three programs start and are stripped (and kelvane-cli's
# port-list module, found from where the program is), the desktop entry and
# its AppStream metadata validate and their names resolve, every icon is the size its folder
# names, the three man pages are compressed and render without a warning with the sections the
# help cannot carry, the shell completions work (completion_check.sh), the library is in the
# multiarch folder. Then builds the Debian packages (kelvane, kelvane-cli, libkelvane1,
# libkelvane-dev, python3-kelvane) into the same temporary folder and checks that together they
# hold exactly the installed files, each its own (a table of what goes where), stripped and
# hardened, with the dependencies Debian expects (kelvane-cli none on Qt), the library's shlibs
# and ldconfig trigger, that apt would install each with its siblings alone, that kelvane-cli
# runs from its own package and the library's unpacked, and that lintian finds no error or
# warning. Writes nothing outside its temporary folder but CMake's install_manifest.txt.
# Usage: install_test.sh BUILD_DIR CMAKE CPACK WITH_MAN(0|1) WITH_PYTHON(0|1)
set -euo pipefail
build=$1 cmake=$2 cpack=$3 with_man=$4 with_python=$5
here=$(cd "$(dirname "$0")" && pwd)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in file readelf desktop-file-validate appstreamcli man dpkg-architecture; do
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
# The libraries in the multiarch folder: libkelvane, and kelvane-cli's port-list module in its
# kelvane/.
libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
module=$libdir/kelvane/kelvane-ports.so
for f in "$module" "$libdir/libkelvane.so.1" "$libdir/pkgconfig/kelvane.pc"; do
    [ -s "$root/$f" ] || fail "$f is missing or empty"
done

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

for tool in dpkg-deb lintian hardening-check apt-get ldd; do
    command -v $tool >/dev/null || fail "$tool is not installed (scripts/install-deps)"
done
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/deb" >"$tmp/cpack.log" 2>&1 \
    || { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB"; }
version=$(dpkg-deb -f "$tmp"/deb/kelvane-cli_*.deb Version)
python=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
python_version=$("${python:-/usr/bin/python3}" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
python_next=$("${python:-/usr/bin/python3}" -c 'import sys; print("%d.%d" % (sys.version_info[0], sys.version_info[1] + 1))')
site=usr/lib/python3/dist-packages/kelvane

# Each package: its section, its files (extended regular expressions, each file of the package
# matched by one and each matched by a file; the API reference has pages, styles and pictures,
# no scripts), what its Depends must and must not name (an
# alternative's first choice counts), and its Recommends.
packages=(kelvane kelvane-cli libkelvane1 libkelvane-dev)
[ "$with_python" = 1 ] && packages+=(python3-kelvane)
declare -A section files depends not_depends recommends
section[kelvane]=electronics
files[kelvane]="usr/bin/kelvane usr/share/applications/kelvane\.desktop $metainfo
    usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/kelvane\.png usr/share/man/man1/kelvane\.1\.gz
    usr/share/doc/kelvane/(copyright|changelog\.gz)"
depends[kelvane]="libc6 libqt6core6 libqt6widgets6 libqt6serialport6 qt6-qpa-plugins"
section[kelvane-cli]=electronics
files[kelvane-cli]="usr/bin/kelvane-cli usr/bin/kelvane-sim $libdir/kelvane/kelvane-ports\.so
    usr/share/man/man1/kelvane-(cli|sim)\.1\.gz usr/share/bash-completion/completions/kelvane-cli
    usr/share/zsh/vendor-completions/_kelvane-cli usr/share/doc/kelvane-cli/(copyright|changelog\.gz)"
depends[kelvane-cli]="libc6 libstdc++6"
not_depends[kelvane-cli]="libqt6core6 libqt6serialport6 libqt6gui6 libqt6widgets6 libkelvane1"
recommends[kelvane-cli]="libqt6serialport6"
section[libkelvane1]=libs
files[libkelvane1]="$libdir/libkelvane\.so\.1(\.[0-9]+\.[0-9]+)? usr/share/doc/libkelvane1/(copyright|changelog\.gz)"
depends[libkelvane1]="libc6 libstdc++6"
not_depends[libkelvane1]="libqt6core6"
section[libkelvane-dev]=libdevel
files[libkelvane-dev]="usr/include/kelvane/[a-z_]+\.hpp $libdir/libkelvane\.so $libdir/pkgconfig/kelvane\.pc
    $libdir/cmake/Kelvane/Kelvane[A-Za-z-]*\.cmake usr/share/doc/libkelvane-dev/(copyright|changelog\.gz)
    usr/share/doc/libkelvane-dev/html/index\.html usr/share/doc/libkelvane-dev/html/classkelvane_1_1Module\.html
    usr/share/doc/libkelvane-dev/html/[A-Za-z0-9_]+(-members)?\.html usr/share/doc/libkelvane-dev/html/[a-z_]+\.(css|png|svg)"
depends[libkelvane-dev]="libkelvane1"
section[python3-kelvane]=python
files[python3-kelvane]="$site/(__init__\.pyi?|py\.typed|_kelvane\.cpython-[0-9]+-[a-z0-9_]+-linux-gnu\.so)
    usr/share/doc/python3-kelvane/(copyright|changelog\.gz) usr/share/doc/python3-kelvane/html/kelvane(\._kelvane)?\.html"
depends[python3-kelvane]="libkelvane1 python3"
not_depends[python3-kelvane]="libqt6core6"

# has_dependency FIELD_VALUE PACKAGE: PACKAGE is named in the field (first of an alternative).
has_dependency() { tr ',' '\n' <<<"$1" | sed 's/^ *//; s/[ |(].*//' | grep -qx -- "$2"; }

: >"$tmp/packed"
for package in "${packages[@]}"; do
    deb=$(echo "$tmp/deb/${package}_${version}_"*.deb)
    [ -f "$deb" ] || fail "cpack made no ${package}_${version}_*.deb: $(ls "$tmp/deb")"
    [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb: package name"
    [ "$(dpkg-deb -f "$deb" Section)" = "${section[$package]}" ] || fail "$package: section $(dpkg-deb -f "$deb" Section)"
    [ "$(dpkg-deb -f "$deb" Source)" = kelvane ] || fail "$package: source is not kelvane"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "$package: no Maintainer"
    dpkg-deb -c "$deb" | awk '$1 ~ /^[-l]/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$tmp/$package.files"
    mapfile -t patterns < <(tr -s ' \n' '\n\n' <<<"${files[$package]}" | sed '/^$/d')
    while read -r f; do
        matched=0
        for p in "${patterns[@]}"; do [[ $f =~ ^$p$ ]] && matched=1 && break; done
        [ $matched = 1 ] || fail "$package holds $f, which is not its file"
    done <"$tmp/$package.files"
    for p in "${patterns[@]}"; do
        grep -qxE -- "$p" "$tmp/$package.files" || fail "$package holds no $p"
    done
    cat "$tmp/$package.files" >>"$tmp/packed"
    field=$(dpkg-deb -f "$deb" Depends)
    for dep in ${depends[$package]}; do
        has_dependency "$field" "$dep" || fail "$package: Depends lacks $dep: $field"
    done
    for dep in ${not_depends[$package]:-}; do
        ! has_dependency "$field" "$dep" || fail "$package: Depends names $dep: $field"
    done
    for dep in ${recommends[$package]:-}; do
        has_dependency "$(dpkg-deb -f "$deb" Recommends)" "$dep" || fail "$package: Recommends lacks $dep"
    done
    dpkg-deb -x "$deb" "$tmp/unpacked"
    dpkg-deb -x "$deb" "$tmp/$package"
done

# Together the packages hold exactly what the install placed, each file in one package.
(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$tmp/installed"
sort "$tmp/packed" | uniq -d >"$tmp/twice"
[ ! -s "$tmp/twice" ] || fail "in two packages: $(cat "$tmp/twice")"
sort -o "$tmp/packed" "$tmp/packed"
diff -u "$tmp/installed" "$tmp/packed" || fail "the packages and the install differ"
check_stripped "$tmp/unpacked"

# Exact versions where Debian asks for them: the -dev package on its library's version, the
# Python module on the interpreter version it was built for.
dev_depends=$(dpkg-deb -f "$tmp"/deb/libkelvane-dev_*.deb Depends)
[[ $dev_depends == *"libkelvane1 (= $version)"* ]] || fail "libkelvane-dev: Depends: $dev_depends"
if [ "$with_python" = 1 ]; then
    py_depends=$(dpkg-deb -f "$tmp"/deb/python3-kelvane_*.deb Depends)
    for dep in "python3 (>= $python_version~)" "python3 (<< $python_next)" "libkelvane1 (>= $version)"; do
        [[ $py_depends == *"$dep"* ]] || fail "python3-kelvane: Depends lacks $dep: $py_depends"
    done
fi

# The library: its shlibs file names the package, ldconfig runs by the trigger, no maintainer
# script runs it.
lib_deb=$(echo "$tmp"/deb/libkelvane1_*.deb)
dpkg-deb -e "$lib_deb" "$tmp/lib-control"
grep -qx "libkelvane 1 libkelvane1 (>= $version)" "$tmp/lib-control/shlibs" || fail "shlibs: $(cat "$tmp/lib-control/shlibs")"
grep -qx "activate-noawait ldconfig" "$tmp/lib-control/triggers" || fail "no ldconfig trigger"
for script in preinst postinst prerm postrm; do
    [ ! -e "$tmp/lib-control/$script" ] || fail "libkelvane1 has a $script"
done

# Hardened: every program and library position-independent, stack-protected, with read-only
# relocations and immediate binding; the programs with fortified C library functions. (A
# library whose few memcpy calls have no size known when compiled has no fortified call to
# show: that every file was compiled with _FORTIFY_SOURCE is read from the compile commands.)
# Control-flow protection is not among Debian 12's flags.
while read -r elf; do
    skip=(--nocfprotection)
    [[ $elf == */bin/* ]] || skip+=(--nofortify)
    hardening-check "${skip[@]}" --quiet "$elf" >"$tmp/hardening.log" 2>&1 \
        || { cat "$tmp/hardening.log" >&2; fail "${elf#"$tmp"/unpacked/} is not hardened"; }
done < <(find "$tmp/unpacked" -type f \( -path '*/bin/*' -o -name '*.so*' \))
without=$(python3 - "$build/compile_commands.json" <<'EOF'
import json, sys
for entry in json.load(open(sys.argv[1])):
    flags = entry.get("command", " ".join(entry.get("arguments", []))).split()
    if "-D_FORTIFY_SOURCE=2" not in flags or "-fstack-protector-strong" not in flags:
        print(entry["file"])
EOF
)
[ -z "$without" ] || fail "compiled without _FORTIFY_SOURCE=2 or the stack protector: $(head -3 <<<"$without")"

# kelvane-cli with only its own package and the library: no Qt library is loaded, and it runs
# a simulated module.
cli_root=$tmp/cli-only
dpkg-deb -x "$tmp"/deb/kelvane-cli_*.deb "$cli_root"
dpkg-deb -x "$lib_deb" "$cli_root"
for p in kelvane-cli kelvane-sim; do
    needed=$(LD_LIBRARY_PATH=$cli_root/$libdir ldd "$cli_root/usr/bin/$p")
    ! grep -qi 'qt' <<<"$needed" || fail "$p needs Qt: $needed"
    ! grep -q 'not found' <<<"$needed" || fail "$p: $needed"
done
out=$(LD_LIBRARY_PATH=$cli_root/$libdir "$cli_root/usr/bin/kelvane-cli" --sim info 2>&1) \
    || fail "kelvane-cli --sim info from its package: $out"
grep -q 'KT06' <<<"$out" || fail "kelvane-cli --sim info did not name the module: $out"

# Each package installs with its own dependencies: apt resolves it with the siblings its Depends
# names (simulated: nothing is installed).
for package in "${packages[@]}"; do
    debs=("$(echo "$tmp/deb/${package}_"*.deb)")
    for sibling in "${packages[@]}"; do
        [ "$sibling" != "$package" ] && has_dependency "$(dpkg-deb -f "${debs[0]}" Depends)" "$sibling" \
            && debs+=("$(echo "$tmp/deb/${sibling}_"*.deb)")
    done
    apt-get install --simulate --no-install-recommends -q "${debs[@]}" >"$tmp/apt.log" 2>&1 \
        || { cat "$tmp/apt.log" >&2; fail "apt cannot install $package"; }
done

# lintian: no error, no warning, and no hardening note.
lintian --display-info --tag-display-limit 0 "$tmp"/deb/*.deb >"$tmp/lintian.log" 2>&1 || true
! grep -E '^(E|W): |^I: [^ ]+: hardening-' "$tmp/lintian.log" >&2 || fail "lintian finds errors or warnings"
echo "ok: $(cd "$tmp/deb" && echo *.deb)"
