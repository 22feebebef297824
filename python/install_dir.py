"""Prints the folder, relative to PREFIX, that this interpreter imports packages from: where
`cmake --install --prefix PREFIX` puts the package kelvane. Usage: install_dir.py PREFIX

The first of the interpreter's site folders (then its user site) that lies under PREFIX as
lib*/A/B: /usr/lib/python3/dist-packages for /usr and /usr/local/lib/python3.X/dist-packages for
/usr/local with Debian's interpreter, ~/.local/lib/python3.X/site-packages for ~/.local. Under
any other prefix, the standard lib/python3.X/site-packages, which PYTHONPATH then names.
"""
import os
import site
import sys
import sysconfig


def install_dir(prefix):
    prefix = os.path.realpath(prefix)
    candidates = list(getattr(site, "getsitepackages", lambda: [])())
    candidates.append(site.getusersitepackages())
    for folder in candidates:
        relative = os.path.relpath(os.path.realpath(folder), prefix)
        parts = relative.split(os.sep)
        # lib*/A/B alone: the module's run path to the library folder counts three levels, and
        # /usr's interpreter also lists /usr/local's folder, which is not /usr's own.
        if len(parts) == 3 and parts[0].startswith("lib"):
            return relative
    standard = sysconfig.get_path("platlib", "posix_prefix", {"base": prefix, "platbase": prefix})
    return os.path.relpath(standard, prefix)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: install_dir.py PREFIX")
    print(install_dir(sys.argv[1]))
