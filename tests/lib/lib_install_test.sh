#!/usr/bin/env bash
# libkelvane as an integrator installs and uses it: installs the build's library, development
# files and Python module into a temporary prefix, checks what is there and what the library
# exports, builds examples/cpp with CMake (find_package(Kelvane)) and with pkg-config, runs both
# against a simulated module, and runs a Python example from the installed package. Writes
# nothing outside its temporary folder but CMake's install_manifest.txt.
# Usage: lib_install_test.sh BUILD_DIR CMAKE EXAMPLES_DIR WITH_PYTHON(0|1)
set -euo pipefail
build=$1 cmake=$2 examples=$(cd "$3" && pwd) with_python=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/prefix
components=(lib dev)
[ "$with_python" = 1 ] && components+=(python)
for component in "${components[@]}"; do
    "$cmake" --install "$build" --prefix "$prefix" --component "$component" >>"$tmp/install.log" \
        || { cat "$tmp/install.log" >&2; fail "cmake --install --component $component"; }
done

libdir=$(dirname "$(find "$prefix" -name 'libkelvane.so.*.*.*' | head -1)")
[ -d "$libdir" ] || fail "no libkelvane.so.X.Y.Z installed"
for f in "$libdir/libkelvane.so" "$libdir/libkelvane.so.1" "$libdir/pkgconfig/kelvane.pc" \
         "$libdir/cmake/Kelvane/KelvaneConfig.cmake" "$libdir/cmake/Kelvane/KelvaneConfigVersion.cmake" \
         "$prefix/include/kelvane/kelvane.hpp" "$prefix/include/kelvane/version.hpp"; do
    [ -e "$f" ] || fail "${f#"$prefix"/} is missing"
done
soname=$(objdump -p "$libdir/libkelvane.so" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libkelvane.so.1 ] || fail "SONAME is '$soname'"
# Only the kelvane namespace is exported.
others=$(nm -D --defined-only "$libdir/libkelvane.so" | c++filt | awk '{ $1 = ""; $2 = ""; print }' \
         | grep -v -E '^ +(kelvane::|typeinfo( name)? for kelvane::|vtable for kelvane::|KELVANE_1$)' || true)
[ -z "$others" ] || fail "exported beside the API: $(echo "$others" | head -5)"

# C++: CMake's package, then pkg-config alone, both run against a simulated module.
"$cmake" -S "$examples/cpp" -B "$tmp/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >"$tmp/example.log" 2>&1 \
    && "$cmake" --build "$tmp/cmake-build" >>"$tmp/example.log" 2>&1 \
    || { cat "$tmp/example.log" >&2; fail "the example with find_package(Kelvane)"; }
out=$("$tmp/cmake-build/door_check" sim "$tmp/backup" 2>&1) || fail "door_check (CMake build): $out"
[ -f "$tmp/backup/manifest.json" ] || fail "door_check made no backup: $out"

export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion kelvane)" = "$(sed -n 's/^#define KELVANE_VERSION_STRING "\(.*\)"/\1/p' \
    "$prefix/include/kelvane/version.hpp")" ] || fail "kelvane.pc's version differs from version.hpp"
# shellcheck disable=SC2046
c++ -std=c++17 "$examples/cpp/door_check.cpp" $(pkg-config --cflags --libs kelvane) -o "$tmp/door_check" \
    || fail "the example with pkg-config --cflags --libs kelvane"
out=$(LD_LIBRARY_PATH=$libdir "$tmp/door_check" sim:KT41 2>&1) || fail "door_check (pkg-config build): $out"
[[ $out == *KT41* ]] || fail "door_check did not report the simulated KT41: $out"
# The example's Makefile gives the program the library's folder as its run-time path: it starts
# under this prefix, which the dynamic linker does not search, without LD_LIBRARY_PATH.
mkdir "$tmp/make"
make -C "$tmp/make" -f "$examples/cpp/Makefile" VPATH="$examples/cpp" door_check >"$tmp/make.log" 2>&1 \
    || { cat "$tmp/make.log" >&2; fail "the example's Makefile"; }
out=$(env -u LD_LIBRARY_PATH "$tmp/make/door_check" sim:KT41 2>&1) || fail "door_check (Makefile build): $out"
[[ $out == *KT41* ]] || fail "door_check (Makefile build) did not report the simulated KT41: $out"
[ "$(tail -c 1 "$libdir/pkgconfig/kelvane.pc" | od -An -tx1 | tr -d ' ')" = 0a ] \
    || fail "kelvane.pc does not end with a line break"

if [ "$with_python" = 1 ]; then
    # Under a prefix the interpreter does not import from: its standard site folder there.
    site=$prefix/$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_path("platlib", "posix_prefix", {"base": "", "platbase": ""})[1:])')
    for f in __init__.py __init__.pyi py.typed; do
        [ -f "$site/kelvane/$f" ] || fail "${site#"$prefix"/}/kelvane/$f is missing"
    done
    # The installed module finds the installed library by itself (no LD_LIBRARY_PATH).
    out=$(cd "$tmp" && PYTHONPATH=$site /usr/bin/python3 "$examples/python/production_check.py" sim 2>&1) \
        || fail "production_check.py: $out"
    [[ $out == *PASS* ]] || fail "production_check.py did not pass: $out"
    loaded=$(cd "$tmp" && PYTHONPATH=$site /usr/bin/python3 -c 'import kelvane; print(kelvane._kelvane.__file__)')
    [[ $loaded == "$site"/* ]] || fail "Python loaded kelvane from $loaded"
fi
echo "ok: installed into $prefix and used from C++ and Python"
