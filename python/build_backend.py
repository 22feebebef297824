"""The build backend of the Python package kelvane (PEP 517), for pip and other front ends.

It builds the package with the project's own CMake build: libkelvane and the pybind11 module
only (no window, no tests, no man pages), for the interpreter that runs it, and packs the wheel
with the standard library. It needs nothing from a package index: CMake, a C++ compiler and the
libraries the project's README lists (pybind11's CMake files among them) come from the system.
So `pip install .` works offline, with or without build isolation, for any CPython 3 that has
its development headers.

The wheel holds kelvane/ with the compiled _kelvane and libkelvane.so.N beside it (found through
the module's run path, $ORIGIN): it needs no library of the project installed.

Config settings (pip: --config-settings KEY=VALUE):
    build-dir    CMake's build folder, kept between builds so that the next one is incremental
                 (default: a temporary folder, removed afterwards)
    cmake-args   further arguments of CMake's configure step, separated by spaces
"""

import base64
import csv
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile
from contextlib import contextmanager
from importlib.machinery import EXTENSION_SUFFIXES
from pathlib import Path

if sys.version_info >= (3, 11):
    import tomllib
else:  # pyproject.toml's build-system.requires brings it to older interpreters
    import tomli as tomllib

ROOT = Path(__file__).resolve().parent.parent
VERSION_HEADER = ROOT / "include" / "kelvane" / "version.hpp"
COPYRIGHT = ROOT / "dist" / "deb" / "copyright"
GENERATOR = "kelvane build_backend"

# The [project] keys this backend writes into the metadata; any other key is refused rather
# than left out of the package unsaid.
KNOWN_PROJECT_KEYS = {"name", "version", "dynamic", "description", "readme", "requires-python",
                      "license", "authors", "keywords", "classifiers", "dependencies"}


class BuildError(Exception):
    pass


# --- The project's metadata -----------------------------------------------------------------

def library_version():
    """The version of libkelvane (include/kelvane/version.hpp), which the package carries."""
    text = VERSION_HEADER.read_text(encoding="utf-8")
    parts = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        found = re.search(rf"^#define KELVANE_VERSION_{part} (\d+)\s*$", text, re.MULTILINE)
        if not found:
            raise BuildError(f"{VERSION_HEADER} defines no KELVANE_VERSION_{part}")
        parts.append(found.group(1))
    return ".".join(parts)


def load_project():
    with open(ROOT / "pyproject.toml", "rb") as f:
        project = tomllib.load(f)["project"]
    unknown = set(project) - KNOWN_PROJECT_KEYS
    if unknown:
        raise BuildError(f"pyproject.toml: [project] keys this backend does not write: {sorted(unknown)}")
    if project.get("dynamic", []) != ["version"] or "version" in project:
        raise BuildError("pyproject.toml: the version is dynamic: it is libkelvane's (version.hpp)")
    project["version"] = library_version()
    return project


def normalized_name(name):
    """The name as a wheel's or sdist's file name spells it."""
    return re.sub(r"[-_.]+", "_", name).lower()


def metadata_text(project):
    """The core metadata (METADATA, PKG-INFO), version 2.1."""
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {project['version']}",
    ]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    authors = project.get("authors", [])
    names = [a["name"] for a in authors if "name" in a and "email" not in a]
    emails = [f"{a['name']} <{a['email']}>" if "name" in a else a["email"]
              for a in authors if "email" in a]
    if names:
        lines.append(f"Author: {', '.join(names)}")
    if emails:
        lines.append(f"Author-email: {', '.join(emails)}")
    license_ = project.get("license")
    if license_:
        if "text" not in license_:
            raise BuildError("pyproject.toml: license takes text (the notice file ships in the wheel)")
        lines.append(f"License: {license_['text']}")
    if project.get("keywords"):
        lines.append(f"Keywords: {','.join(project['keywords'])}")
    lines += [f"Classifier: {c}" for c in project.get("classifiers", [])]
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    lines += [f"Requires-Dist: {d}" for d in project.get("dependencies", [])]
    body = ""
    readme = project.get("readme")
    if readme:
        path = ROOT / (readme if isinstance(readme, str) else readme["file"])
        types = {".md": "text/markdown", ".rst": "text/x-rst", ".txt": "text/plain"}
        content_type = types.get(path.suffix) if isinstance(readme, str) else readme["content-type"]
        if not content_type:
            raise BuildError(f"pyproject.toml: readme {path.name}: the content type is unknown")
        lines.append(f"Description-Content-Type: {content_type}; charset=UTF-8")
        body = path.read_text(encoding="utf-8")
    return "\n".join(lines) + "\n\n" + body


# --- The wheel's tag ------------------------------------------------------------------------

def wheel_tag():
    """python-abi-platform of the running interpreter: the module is built for it alone."""
    if sys.implementation.name != "cpython":
        raise BuildError(f"the module is built for CPython; this is {sys.implementation.name}")
    version = f"{sys.version_info.major}{sys.version_info.minor}"
    abi = f"cp{version}{getattr(sys, 'abiflags', '')}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"cp{version}-{abi}-{platform}"


def dist_info_name(project):
    return f"{normalized_name(project['name'])}-{project['version']}.dist-info"


def wheel_file_text(tag):
    return (f"Wheel-Version: 1.0\nGenerator: {GENERATOR}\nRoot-Is-Purelib: false\nTag: {tag}\n")


# --- Building with CMake --------------------------------------------------------------------

def run(command):
    print("+", " ".join(str(c) for c in command), flush=True)
    subprocess.run([str(c) for c in command], check=True)


@contextmanager
def build_folder(config_settings):
    wanted = (config_settings or {}).get("build-dir")
    if wanted:
        path = Path(wanted).expanduser().resolve()
        path.mkdir(parents=True, exist_ok=True)
        yield path
    else:
        with tempfile.TemporaryDirectory(prefix="kelvane-build-") as path:
            yield Path(path)


def build_package(config_settings, build, staging):
    """Builds libkelvane and the module for this interpreter and installs the package, as the
    wheel lays it out (kelvane/ with the library inside), into staging."""
    cmake = shutil.which("cmake")
    if not cmake:
        raise BuildError("CMake 3.25 or newer is needed to build the module (Debian: apt install cmake)")
    configure = [cmake, "-S", ROOT, "-B", build,
                 # -O2 as the project's other builds and Debian's packages (gcc 12's -O3 warns
                 # of overlaps in std::string that cannot happen).
                 "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG",
                 "-DKELVANE_GUI=OFF", "-DKELVANE_TESTS=OFF", "-DKELVANE_DOCS=OFF",
                 "-DKELVANE_PYTHON=ON", "-DKELVANE_PYTHON_WHEEL=ON",
                 f"-DPython_EXECUTABLE={sys.executable}"]
    if not (build / "CMakeCache.txt").exists() and "CMAKE_GENERATOR" not in os.environ \
            and shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    configure += (config_settings or {}).get("cmake-args", "").split()
    run(configure)
    run([cmake, "--build", build, "--target", "kelvane_python", "--parallel"])
    run([cmake, "--install", build, "--component", "python", "--prefix", staging, "--strip"])
    package = staging / "kelvane"
    suffix = EXTENSION_SUFFIXES[0]
    if not (package / f"_kelvane{suffix}").is_file():
        raise BuildError(f"the build made no kelvane/_kelvane{suffix} for this interpreter")


# --- Packing --------------------------------------------------------------------------------

def zip_date():
    """The files' time in the archive: SOURCE_DATE_EPOCH when set, so that a build can be
    repeated byte for byte; otherwise zip's earliest date."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch:
        import time
        return max(time.gmtime(int(epoch))[:6], (1980, 1, 1, 0, 0, 0))
    return (1980, 1, 1, 0, 0, 0)


def record_hash(data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"sha256={digest}"


def write_wheel(path, files):
    """files: (archive name, bytes, executable) in order. RECORD is added last."""
    date = zip_date()
    record = io.StringIO()
    writer = csv.writer(record, lineterminator="\n")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data, executable in files:
            info = zipfile.ZipInfo(name, date)
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
            writer.writerow([name, record_hash(data), len(data)])
        record_name = f"{files[-1][0].split('/')[0]}/RECORD"
        writer.writerow([record_name, "", ""])
        info = zipfile.ZipInfo(record_name, date)
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        wheel.writestr(info, record.getvalue())


def dist_info_files(project, tag):
    dist_info = dist_info_name(project)
    return [(f"{dist_info}/METADATA", metadata_text(project).encode("utf-8"), False),
            (f"{dist_info}/WHEEL", wheel_file_text(tag).encode("utf-8"), False),
            (f"{dist_info}/top_level.txt", b"kelvane\n", False),
            (f"{dist_info}/COPYRIGHT", COPYRIGHT.read_bytes(), False)]


def pack_wheel(project, staging, wheel_directory):
    tag = wheel_tag()
    files = []
    for path in sorted(p for p in staging.rglob("*") if p.is_file() or p.is_symlink()):
        if path.is_symlink():
            raise BuildError(f"{path.relative_to(staging)} is a symbolic link, which a wheel cannot hold")
        files.append((path.relative_to(staging).as_posix(), path.read_bytes(),
                      os.access(path, os.X_OK)))
    name = f"{normalized_name(project['name'])}-{project['version']}-{tag}.whl"
    write_wheel(Path(wheel_directory) / name, files + dist_info_files(project, tag))
    return name


def source_files():
    """The source tree's files: those git tracks in a checkout, else every file but build
    folders (an unpacked sdist)."""
    try:
        listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], check=True,
                                capture_output=True).stdout
        return sorted(name for name in listed.decode().split("\0")
                      if name and (ROOT / name).is_file())
    except (OSError, subprocess.CalledProcessError):
        skipped = re.compile(r"^(\.git|build[^/]*|dist/[^/]*\.(whl|tar\.gz))(/|$)|(^|/)__pycache__(/|$)")
        return sorted(p.relative_to(ROOT).as_posix() for p in ROOT.rglob("*")
                      if p.is_file() and not skipped.search(p.relative_to(ROOT).as_posix()))


# --- PEP 517 hooks --------------------------------------------------------------------------

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    project = load_project()
    target = Path(metadata_directory) / dist_info_name(project)
    target.mkdir(parents=True, exist_ok=True)
    for name, data, _ in dist_info_files(project, wheel_tag()):
        (target / name.split("/", 1)[1]).write_bytes(data)
    return target.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = load_project()
    with build_folder(config_settings) as build, \
            tempfile.TemporaryDirectory(prefix="kelvane-wheel-") as staging:
        build_package(config_settings, build, Path(staging))
        return pack_wheel(project, Path(staging), wheel_directory)


def build_sdist(sdist_directory, config_settings=None):
    project = load_project()
    base = f"{normalized_name(project['name'])}-{project['version']}"
    mtime = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))

    def add(archive, name, data, mode):
        info = tarfile.TarInfo(f"{base}/{name}")
        info.size, info.mode, info.mtime = len(data), mode, mtime
        archive.addfile(info, io.BytesIO(data))

    with tarfile.open(Path(sdist_directory) / f"{base}.tar.gz", "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for name in source_files():
            path = ROOT / name
            add(sdist, name, path.read_bytes(), 0o755 if os.access(path, os.X_OK) else 0o644)
        add(sdist, "PKG-INFO", metadata_text(project).encode("utf-8"), 0o644)
    return f"{base}.tar.gz"
