#!/usr/bin/env python3
"""Layer check: every library source and its header include only headers of their own layer or of
earlier floors, every library links only libraries of those layers, and wx-free (core) libraries
include no wx header and link no wx shell.

Usage: check_layers.py MANIFEST SOURCE_DIR

MANIFEST is written by CMake (layers_manifest.txt in the build tree): a line
"floors<TAB>util|hud|..." giving the floors earliest first (a floor may hold several sibling layers
separated by spaces), one line per library source: "core|shell<TAB>layer<TAB>library<TAB>path", and
one line per library with what it links: "links<TAB>library<TAB>name|name|...".

A file's layer is the layer of the library that compiles it, and every library source lives in the
folder named after that layer (panels/automap/... for a panel); a header belongs to the library
that compiles the .cpp beside it (or lists the header itself), else to the layer named by its
folder.
Headers of the layer folders that no library owns are checked as wx-free files of that folder's
layer. Shell (wx) libraries may include wx headers but follow the same layer order.

A few headers are private to the files named for them, wherever the including file lives: the
main window's header (app/vorn_mw.h) is included only by its own source, the program's start
(app/vorn_app.cpp), the tests and the benchmarks; every collaborator of the window is given what
it uses instead. Every C++ file of the source tree is checked for those (build trees, which hold
a CMakeCache.txt, are passed over).

Exits 1 and lists file:line and the reason for every violation; 2 when the manifest is unusable.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
HEADER_SUFFIXES = (".h", ".hpp", ".inc")
CPP_SUFFIXES = HEADER_SUFFIXES + (".cpp", ".cc")

# header -> (the files that may include it, the folders whose files may)
PRIVATE_HEADERS = {
    "app/vorn_mw.h": ({"app/vorn_mw.cpp", "app/vorn_app.cpp"}, ("tests/", "bench/")),
}


def private_include_problems(root):
    """file:line for every include of a private header by a file it is not private to."""
    problems = []
    for current, directories, names in os.walk(root):
        # Build trees and hidden folders hold no sources of ours.
        directories[:] = sorted(d for d in directories if not d.startswith(".") and
                                not os.path.isfile(os.path.join(current, d, "CMakeCache.txt")))
        for name in sorted(names):
            if not name.endswith(CPP_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(current, name), root).replace(os.sep, "/")
            try:
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
            except OSError:
                continue
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match or match.group(2) not in PRIVATE_HEADERS:
                    continue
                header = match.group(2)
                files, folders = PRIVATE_HEADERS[header]
                if path == header or path in files or path.startswith(folders):
                    continue
                allowed = ", ".join(sorted(files) + list(folders))
                problems.append(f"{path}:{number}: includes \"{header}\", which only {allowed} "
                                f"may include")
    return problems


def read_manifest(path):
    floors = []
    owners = {}  # path -> (kind, layer, library)
    links = {}  # library -> the names it links
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            if fields[0] == "floors" and len(fields) == 2:
                floors = [floor.split() for floor in fields[1].split("|")]
                continue
            if fields[0] == "links" and len(fields) == 3:
                links[fields[1]] = [name for name in fields[2].split("|") if name]
                continue
            if len(fields) != 4 or fields[0] not in ("core", "shell"):
                sys.exit(f"{path}:{number}: unreadable manifest line: {line!r}")
            kind, layer, library, source = fields
            if source in owners and owners[source][2] != library:
                sys.exit(f"{path}:{number}: {source} is compiled by both "
                         f"{owners[source][2]} and {library}")
            owners[source] = (kind, layer, library)
    if not floors:
        sys.exit(f"{path}: no floors line")
    return floors, owners, links


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    floors, owners, links = read_manifest(sys.argv[1])
    root = sys.argv[2]
    rank = {layer: i for i, floor in enumerate(floors) for layer in floor}
    for source, (_, layer, library) in owners.items():
        if layer not in rank:
            sys.exit(f"{library}: layer {layer!r} is on no floor")

    # The files to check with their owner: the manifest's sources, the headers beside them, and
    # the unowned headers of the layer folders (header-only types).
    checked = dict(owners)
    for source, owner in owners.items():
        stem, _ = os.path.splitext(source)
        header = stem + ".h"
        if header not in checked and os.path.isfile(os.path.join(root, header)):
            checked[header] = owner
    for folder in rank:
        directory = os.path.join(root, folder)
        if not os.path.isdir(directory):
            continue
        for current, _, names in sorted(os.walk(directory)):
            relative = os.path.relpath(current, root).replace(os.sep, "/")
            for name in sorted(names):
                path = f"{relative}/{name}"
                if name.endswith(HEADER_SUFFIXES) and path not in checked:
                    checked[path] = ("core", folder, f"{folder}/ (no library)")

    def owner_of(header):
        """The (kind, layer, library) a project header belongs to, or None outside the layers."""
        if header in checked:
            return checked[header]
        folder = header.split("/", 1)[0]
        if "/" in header and folder in rank:
            return ("core", folder, f"{folder}/")
        return None

    problems = []
    # A source lives in the folder named after its library's layer, so the path alone tells a
    # reader which floor a file stands on and what it may include.
    for source, (_, layer, library) in sorted(owners.items()):
        folder = source.split("/", 1)[0] if "/" in source else "."
        if folder != layer:
            problems.append(f"{source}: lives in {folder}/, but {library} is in layer {layer} "
                            f"({layer}/)")

    for path in sorted(checked):
        kind, layer, library = checked[path]
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
        except OSError as error:
            problems.append(f"{path}: cannot read ({error.strerror}), listed by {library}")
            continue
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(2)
            where = f"{path}:{number}"
            if target.startswith("wx/"):
                if kind == "core":
                    problems.append(f"{where}: includes <{target}>, but {library} is a wx-free "
                                    f"core library")
                continue
            if match.group(1) != '"':
                continue
            target_owner = owner_of(target)
            if target_owner is None:
                continue
            target_kind, target_layer, target_library = target_owner
            if kind == "core" and target_kind == "shell":
                problems.append(f"{where}: includes \"{target}\" of the wx shell "
                                f"{target_library}, but {library} is a wx-free core library")
            if rank[target_layer] > rank[layer]:
                problems.append(f"{where}: includes \"{target}\" of the later layer "
                                f"{target_layer} ({target_library}), but {library} is in layer "
                                f"{layer}")
            elif rank[target_layer] == rank[layer] and target_layer != layer:
                problems.append(f"{where}: includes \"{target}\" of the sibling layer "
                                f"{target_layer} ({target_library}), but {library} is in layer "
                                f"{layer}")

    libraries = {library: (kind, layer) for kind, layer, library in owners.values()}
    for library in sorted(links):
        kind, layer = libraries[library]
        for name in links[library]:
            if name not in libraries:
                continue  # a system or third-party library
            linked_kind, linked_layer = libraries[name]
            where = f"{library} ({layer}) links {name}"
            if kind == "core" and linked_kind == "shell":
                problems.append(f"{where}: a wx-free core library links a wx shell")
            if rank[linked_layer] > rank[layer]:
                problems.append(f"{where}: of the later layer {linked_layer}")
            elif rank[linked_layer] == rank[layer] and linked_layer != layer:
                problems.append(f"{where}: of the sibling layer {linked_layer}")

    problems.extend(private_include_problems(root))

    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} violation(s) in {len(checked)} files")
        return 1
    print(f"check_layers: {len(checked)} files and {len(links)} libraries follow the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
