#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a desktop user gets: the three
# programs start, the desktop entry is valid and its Exec and Icon resolve, every icon is the size
# its folder names, the man page is there. Then, when cpack and dpkg-deb are at hand, builds the
# .deb into the same temporary folder and checks it holds the same files and declares its
# dependencies. Writes nothing outside its temporary folder but CMake's install_manifest.txt.
# Usage: install_test.sh BUILD_DIR CMAKE CPACK WITH_MAN(0|1)
set -euo pipefail
build=$1 cmake=$2 cpack=$3 with_man=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root=$tmp/root
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" \
    || { cat "$tmp/install.log" >&2; fail "cmake --install"; }

expected=(usr/bin/kelvane usr/bin/kelvane-cli usr/bin/kelvane-sim
          usr/share/applications/kelvane.desktop)
for size in 16 32 48 64 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/kelvane.png")
done
[ "$with_man" = 1 ] && expected+=(usr/share/man/man1/kelvane-cli.1)
for f in "${expected[@]}"; do
    [ -s "$root/$f" ] || fail "$f is missing or empty"
done

# Each program answers from where it was installed.
for run in "kelvane --help" "kelvane-cli --help" "kelvane-cli --version" "kelvane-sim --help"; do
    set -- $run
    out=$("$root/usr/bin/$1" "$2" 2>&1) || fail "$run: exit $?: $out"
    [ -n "$out" ] || fail "$run printed nothing"
done

desktop=$root/usr/share/applications/kelvane.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"

# PNG width and height are the big-endian words at bytes 16 and 20.
for size in 16 32 48 64 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
    [ -f "$png" ] || fail "Icon=$icon_name has no ${size}x${size} icon"
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
    w=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 )) h=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "${size}x${size}/apps/$icon_name.png is ${w}x${h}"
done

if [ "$with_man" = 1 ]; then
    grep -q '^\.TH "\?KELVANE-CLI' "$root/usr/share/man/man1/kelvane-cli.1" || fail "man page has no title"
    grep -q 'backup' "$root/usr/share/man/man1/kelvane-cli.1" || fail "man page lacks the commands"
fi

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

[ "$(dpkg-deb -f "$deb" Package)" = kelvane ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 qt6-qpa-plugins; do
    [[ ", $depends," == *", $dep "* || ", $depends," == *", $dep,"* ]] || fail "Depends lacks $dep: $depends"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"
echo "ok: $(basename "$deb")"
