#!/usr/bin/env bash
# The Python package as a Python user gets it, without a package index: in a fresh virtual
# environment, `pip wheel` makes a wheel that names the library's version and this interpreter,
# holds the package with libkelvane inside (run path $ORIGIN, no other library of the project
# needed), a RECORD that matches every file, and metadata that twine accepts; `pip install
# --no-build-isolation` and `pip install` (isolated, which then needs nothing) install it;
# an example runs from the environment against a simulated module; `pip uninstall` leaves
# nothing behind. CMake's build folder is kept in BUILD_DIR/python-wheel, so that a run after the
# first builds only what changed.
# Usage: wheel_test.sh SOURCE_DIR BUILD_DIR PYTHON
set -euo pipefail
source=$(cd "$1" && pwd) build=$2 python=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in twine readelf; do
    command -v $tool >/dev/null || fail "$tool is not installed (scripts/install-deps)"
done
# pip reaches no index and keeps no cache or state outside the temporary folder.
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_CACHE_DIR=1 PIP_NO_INPUT=1
export HOME=$tmp/home PYTHONNOUSERSITE=1
mkdir "$HOME"
build_dir=(--config-settings "build-dir=$build/python-wheel")

"$python" -m venv "$tmp/venv" || fail "python -m venv (python3-venv)"
py=$tmp/venv/bin/python
version=$(sed -n 's/^#define KELVANE_VERSION_STRING "\(.*\)"/\1/p' "$source/include/kelvane/version.hpp")
tag=$("$py" -c 'import sys, sysconfig; v = "%d%d" % sys.version_info[:2]
print(f"cp{v}-cp{v}{sys.abiflags}-" + sysconfig.get_platform().replace("-", "_").replace(".", "_"))')
suffix=$("$py" -c 'import importlib.machinery as m; print(m.EXTENSION_SUFFIXES[0])')

# pip wheel, from a folder that is not the source tree's.
cd "$tmp"
"$py" -m pip wheel --no-build-isolation --no-deps "${build_dir[@]}" -w "$tmp/wheels" "$source" \
    >"$tmp/wheel.log" 2>&1 || { cat "$tmp/wheel.log" >&2; fail "pip wheel"; }
wheel=$tmp/wheels/kelvane-$version-$tag.whl
[ -f "$wheel" ] || fail "no kelvane-$version-$tag.whl: $(ls "$tmp/wheels")"

# Its files: the package with the library inside, the metadata, and RECORD naming each of them
# with its hash and size.
"$py" - "$wheel" "$version" "$suffix" <<'EOF' || fail "the wheel's contents"
import base64, csv, hashlib, io, sys, zipfile
wheel, version, suffix = sys.argv[1:]
info = f"kelvane-{version}.dist-info"
expected = {f"kelvane/{n}" for n in ("__init__.py", "__init__.pyi", "py.typed", "_kelvane" + suffix,
                                     "libkelvane.so.1")}
expected |= {f"{info}/{n}" for n in ("METADATA", "WHEEL", "RECORD", "top_level.txt", "COPYRIGHT")}
with zipfile.ZipFile(wheel) as z:
    names = set(z.namelist())
    if names != expected:
        sys.exit(f"wheel holds {sorted(names - expected)}, lacks {sorted(expected - names)}")
    rows = list(csv.reader(io.StringIO(z.read(f"{info}/RECORD").decode())))
    recorded = {row[0] for row in rows}
    if recorded != names or len(rows) != len(names):
        sys.exit(f"RECORD lists {sorted(recorded)}")
    for name, digest, size in rows:
        if name.endswith("/RECORD"):
            continue
        data = z.read(name)
        want = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        if digest != want or int(size) != len(data):
            sys.exit(f"RECORD: {name} {digest} {size}, the file {want} {len(data)}")
    metadata = z.read(f"{info}/METADATA").decode()
    for line in ("Name: kelvane", f"Version: {version}", "Requires-Python: >=3.7"):
        if line not in metadata.splitlines():
            sys.exit(f"METADATA lacks '{line}'")
    if "Root-Is-Purelib: false" not in z.read(f"{info}/WHEEL").decode():
        sys.exit("WHEEL: the package is not platform-specific")
EOF
twine check --strict "$wheel" >"$tmp/twine.log" 2>&1 || { cat "$tmp/twine.log" >&2; fail "twine check"; }

mkdir "$tmp/unzipped"
"$py" -m zipfile -e "$wheel" "$tmp/unzipped"
module=$tmp/unzipped/kelvane/_kelvane$suffix
runpath=$(readelf -dW "$module" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN' ] || fail "the module's run path is '$runpath', not \$ORIGIN"
[ "$(readelf -dW "$tmp/unzipped/kelvane/libkelvane.so.1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = libkelvane.so.1 ] \
    || fail "libkelvane.so.1 in the wheel has another SONAME"
needed=$(readelf -dW "$module" "$tmp/unzipped/kelvane/libkelvane.so.1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
! grep -qi 'qt\|python' <<<"$needed" || fail "the wheel's objects need $needed"

# run_example: production_check.py against a simulated module, with the environment's
# interpreter, from outside the source tree; the package comes from the environment.
run_example() {
    out=$(cd "$tmp" && "$py" "$source/examples/python/production_check.py" sim 2>&1) \
        || fail "production_check.py ($1): $out"
    [[ $out == *PASS* ]] || fail "production_check.py did not pass ($1): $out"
    loaded=$(cd "$tmp" && "$py" -c 'import importlib.metadata as m, kelvane
print(kelvane.__file__, kelvane.__version__, m.version("kelvane"))')
    [[ $loaded == "$tmp/venv/lib/"*"/site-packages/kelvane/__init__.py $version $version" ]] \
        || fail "kelvane imported as $loaded ($1)"
}
for isolation in --no-build-isolation ""; do
    # shellcheck disable=SC2086
    "$py" -m pip install $isolation "${build_dir[@]}" "$source" >"$tmp/install.log" 2>&1 \
        || { cat "$tmp/install.log" >&2; fail "pip install ${isolation:-(isolated)}"; }
    run_example "pip install ${isolation:-(isolated)}"
    "$py" -m pip uninstall -y kelvane >"$tmp/uninstall.log" 2>&1 || { cat "$tmp/uninstall.log" >&2; fail "pip uninstall"; }
    left=$(find "$tmp/venv/lib" -iname '*kelvane*')
    [ -z "$left" ] || fail "pip uninstall left $left"
done
echo "ok: $(basename "$wheel") built, checked, installed, run and uninstalled"
