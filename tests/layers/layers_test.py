#!/usr/bin/env python3
"""The layers of the source tree, as its #include lines draw them.

- No folder includes a folder that includes it, directly or through others.
- The layers under the front ends (serial/, files/, protocol/, ops/, store/, fleet/), the simulator
  and the command line (cli/, which starts without loading Qt) use no Qt.
- The window reaches the module through ops/ alone: none of its files includes the exchange.
- The store (store/) does no module I/O: of the project's folders it includes files/ alone.
- The front ends reach the store through fleet/ and store/Store.h, never the store's engines.

Usage: layers_test.py SOURCE_DIR
"""
import os
import re
import sys

FOLDERS = ["serial", "files", "protocol", "ops", "store", "fleet", "sim", "app", "platform", "cli", "lib",
           "python", "res"]
QT_FREE = ["serial", "files", "protocol", "ops", "store", "fleet", "sim", "cli"]
# The front ends reach the store through fleet/ and the store's interface, never its engines.
FRONT_ENDS = ["app", "platform", "cli", "lib", "python"]
WINDOW = ["app", "platform"]
# Folders that may include only the folders listed.
ONLY = {"store": ["files"]}
QUOTED = re.compile(r'^\s*#\s*include\s+"([A-Za-z_]+)/([^"]+)"', re.M)
QT_HEADER = re.compile(r'^\s*#\s*include\s+<(Q[A-Za-z]+|Qt[A-Za-z]*/[^>]+)>', re.M)


def sources(root, folder):
    for dirpath, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith((".cpp", ".h", ".hpp")):
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield os.path.relpath(path, root), f.read()


def find_cycle(graph):
    """A list of folders that include each other in a ring, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        trail.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return trail[trail.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, trail)
                if found:
                    return found
        trail.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def main():
    root = sys.argv[1]
    problems = []
    graph = {}
    # Which file first draws each edge, to name it when a ring is found.
    witness = {}
    for folder in FOLDERS:
        for path, text in sources(root, folder):
            for target, header in QUOTED.findall(text):
                if target != folder and target in FOLDERS:
                    graph.setdefault(folder, set()).add(target)
                    witness.setdefault((folder, target), "%s includes %s/%s" % (path, target, header))
                if folder in ONLY and target != folder and target in FOLDERS and target not in ONLY[folder]:
                    problems.append("%s includes %s/%s: %s/ includes only %s" %
                                    (path, target, header, folder, ", ".join(f + "/" for f in ONLY[folder])))
                if folder in FRONT_ENDS and target == "store" and header != "Store.h":
                    problems.append("%s: includes store/%s; a front end uses the store's interface "
                                    "(store/Store.h) and fleet/" % (path, header))
                if folder in WINDOW and (target, header) == ("protocol", "Exchange.h"):
                    problems.append("%s: the window reaches the module through ops/, not the exchange" % path)
            if folder in QT_FREE:
                for header in QT_HEADER.findall(text):
                    problems.append("%s: includes <%s>, and %s/ uses no Qt" % (path, header, folder))
    cycle = find_cycle(graph)
    if cycle:
        problems.append("folders include each other: " + " -> ".join(cycle) + "\n  " +
                        "\n  ".join(witness[(a, b)] for a, b in zip(cycle, cycle[1:])))
    for p in problems:
        print(p)
    print("%d folders, %d problems" % (len(graph), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
