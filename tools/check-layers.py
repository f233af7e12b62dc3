#!/usr/bin/env python3
"""Keeps the folders of app/ in layers.

app/shell is the ground: it includes only core/ and itself. The feature folders stand on it and
on each other without a cycle. app/window alone puts them together: no folder but app/window
and the program's main file includes it.

Reads the `#include "folder/..."` lines of core/ and app/ below the given root (the repository
by default). An include names a file of app/ when that file exists there (app/ comes first on
the include path), else one of core/. Prints the folders of app/ in layer order, ground first,
and exits 0; or names every include line that breaks a rule and exits 1.
"""

import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"(([^/"]+)/[^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")
GROUND = "shell"
TOP = "window"


def quoted_includes(folder):
    """Yields (path, line number, included path, its first folder) for each source below."""
    for directory, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if match:
                        yield path, number, match.group(1), match.group(2)


def app_includes(root):
    """Yields (from_node, to_folder, 'path:line') for each include of an app/ file from app/.

    A file directly in app/ (the program's main file) is a node of its own, named by its file.
    """
    app = os.path.join(root, "app")
    for path, number, target, target_folder in quoted_includes(app):
        if not os.path.isfile(os.path.join(app, target)):
            continue  # a core/ header, or a system one in quotes
        relative = os.path.relpath(path, app).replace(os.sep, "/")
        node = relative.split("/")[0]
        if target_folder != node:
            yield node, target_folder, "app/%s:%d" % (relative, number)


def core_includes_app(root):
    """Yields 'path:line' for each include of core/ that only app/ could satisfy."""
    core = os.path.join(root, "core")
    app = os.path.join(root, "app")
    for path, number, target, _ in quoted_includes(core):
        if (os.path.isfile(os.path.join(app, target))
                and not os.path.isfile(os.path.join(core, target))):
            yield "%s:%d" % (os.path.relpath(path, root).replace(os.sep, "/"), number)


def strongly_connected(nodes, edges):
    """The components of the graph with more than one node (Tarjan's algorithm)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(edges[node]):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(component)

    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return found


def cycle_closers(nodes, lines):
    """The edges whose lines close the cycles: while a cycle is left, the edge inside one with
    the fewest include lines goes, since the direction most files take is the intended one."""
    edges = defaultdict(set)
    for (source, target) in lines:
        edges[source].add(target)
    closers = []
    while True:
        components = strongly_connected(nodes, edges)
        if not components:
            return closers
        inside = [(len(lines[(a, b)]), a, b) for component in components
                  for a in component for b in edges[a] if b in component]
        _, a, b = min(inside)
        edges[a].discard(b)
        closers.append((a, b))


def layers(nodes, lines):
    """The folders by layer: each stands one above the highest folder it includes."""
    depends = defaultdict(set)
    for (source, target) in lines:
        depends[source].add(target)
    level = {}

    def height(node):
        if node not in level:
            level[node] = 1 + max((height(other) for other in depends[node]), default=0)
        return level[node]

    for node in nodes:
        height(node)
    grouped = defaultdict(list)
    for node, value in level.items():
        grouped[value].append(node)
    return [sorted(grouped[value]) for value in sorted(grouped)]


def check(root):
    """(problems, layer list) for the tree below root."""
    app = os.path.join(root, "app")
    nodes = {entry for entry in os.listdir(app) if os.path.isdir(os.path.join(app, entry))}
    lines = defaultdict(list)
    for source, target, where in app_includes(root):
        nodes.add(source)
        lines[(source, target)].append(where)

    problems = []
    for where in core_includes_app(root):
        problems.append("%s: the core includes a header of app/" % where)
    for (source, target), places in sorted(lines.items()):
        if source == GROUND:
            problems += ["%s: app/%s is the ground and includes no other folder of app/ (here %s)"
                         % (where, GROUND, target) for where in places]
        if target == TOP and source != TOP and os.path.isdir(os.path.join(app, source)):
            problems += ["%s: only app/%s and the main file include app/%s (here from %s)"
                         % (where, TOP, TOP, source) for where in places]
    for source, target in cycle_closers(nodes, lines):
        problems += ["%s: closes a cycle of folders (%s -> %s -> ... -> %s)"
                     % (where, source, target, source) for where in lines[(source, target)]]
    folders = {node for node in nodes if os.path.isdir(os.path.join(app, node))}
    acyclic = {key: value for key, value in lines.items()
               if key[0] in folders and key[1] in folders}
    if problems:
        return problems, []
    return [], layers(folders, acyclic)


def main(arguments):
    root = arguments[1] if len(arguments) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems, order = check(os.path.abspath(root))
    if problems:
        for problem in problems:
            print(problem)
        print("app/ layering broken by %d include line(s)" % len(problems))
        return 1
    print("app/ folders in layer order, ground first:")
    for number, group in enumerate(order, 1):
        print("  %d. %s" % (number, ", ".join(group)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
