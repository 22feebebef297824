"""The Python package's reference: its docstrings as HTML pages, by pydoc (kelvane.html, and
kelvane._kelvane.html for the compiled module it re-exports). A public name without a
docstring of its own fails, as a warning fails the C++ reference.

Usage: pydoc_html.py OUTPUT_FOLDER   (kelvane importable, from the build tree's python/)
"""
import inspect
import os
import pydoc
import re
import sys

import kelvane

# pybind11 gives these to every enumeration; their text is pybind11's, not ours.
ENUM_MEMBERS = {"name", "value"}
# A docstring that is only pybind11's signature line(s): "name(self: ...) -> type".
SIGNATURE = re.compile(r"^\s*(\d+\.\s*)?\w+\(.*\)( -> .*)?\s*$")


def own_text(doc):
    """The docstring less pybind11's signature lines and overload headings."""
    lines = [line for line in (doc or "").splitlines()
             if line.strip() and not SIGNATURE.match(line) and line.strip() != "Overloaded function."]
    return "\n".join(lines).strip()


def undocumented(package):
    """The public names of the package, and their public methods and properties, without a
    docstring."""
    missing = []
    for name in package.__all__:
        obj = getattr(package, name)
        if not own_text(obj.__doc__):
            missing.append(name)
        if not inspect.isclass(obj):
            continue
        is_enum = hasattr(obj, "__members__")
        for member, value in vars(obj).items():
            if member.startswith("_") or (is_enum and (member in ENUM_MEMBERS or member in obj.__members__)):
                continue
            # A plain value (an exception's kind = "") is told in its class's docstring.
            if not (callable(value) or inspect.isdatadescriptor(value) or inspect.ismethoddescriptor(value)):
                continue
            if not own_text(getattr(value, "__doc__", None)):
                missing.append(f"{name}.{member}")
    return missing


def write_pages(folder):
    modules = [kelvane, kelvane._kelvane]
    written = {f"{m.__name__}.html" for m in modules}
    # Links to pages that are not written here (the standard library's) become plain text.
    foreign = re.compile(r'<a href="(?!(?:%s)(?:#|"))[^"#]*\.html(?:#[^"]*)?">(.*?)</a>'
                         % "|".join(re.escape(p) for p in written))
    os.makedirs(folder, exist_ok=True)
    for module in modules:
        page = pydoc.html.page(pydoc.describe(module), pydoc.html.document(module, module.__name__))
        page = foreign.sub(r"\1", page)
        # pydoc names the source file on the build machine; the reader has the package instead.
        page = re.sub(r'<a href="file:[^"]*">([^<]*)</a>', r"\1", page)
        with open(os.path.join(folder, f"{module.__name__}.html"), "w", encoding="utf-8") as f:
            f.write(page)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: pydoc_html.py OUTPUT_FOLDER")
    missing = undocumented(kelvane)
    if missing:
        sys.exit("without a docstring: " + ", ".join(missing))
    write_pages(sys.argv[1])


if __name__ == "__main__":
    main()
