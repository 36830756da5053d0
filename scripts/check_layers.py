#!/usr/bin/env python3
# Include-layer check for runner/: every folder sits in one layer, and a file may include
# headers of its own layer and of the layers below it, or across a ring named in RINGS.
# Prints each include that goes up (file, line, include) and exits 1 when there is one.
# A quoted include whose folder is in no layer fails too, so a new folder gets placed.
import os
import re
import sys

# Lowest first; a layer's folders may include each other. "platform" is the top-level
# platform/ library (the only code that knows SDL), which runner/Platform sits beside.
LAYERS = [
    ("platform", ["Platform", "platform"]),
    ("base", ["Base"]),
    ("values", ["Code", "Variable", "Support", "Debug", "Extension", "Networking"]),
    ("objects", ["Object", "Path", "DataStructures", "Buffer", "Sprite", "Sequence", "Graphics",
                 "IO"]),
    ("rooms", ["Room", "UI"]),
    ("run", ["Run"]),
    ("functions", ["Function"]),
    ("runner", ["Runner", "Runtime"]),
]

# Folder pairs that may include each other across layers, and why.
RING_WHY = ("values and objects need each other: a value holds arrays, structs, methods "
            "and instances, and an object holds values; value operations and variable "
            "access reach the object's variable map and the collector, which hold values")
RINGS = {("Code", "Object"): RING_WHY, ("Variable", "Object"): RING_WHY}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runner"))
    layer_of = {}
    for rank, (name, folders) in enumerate(LAYERS):
        for folder in folders:
            layer_of[folder] = (rank, name)
    rings = set(RINGS) | {(b, a) for a, b in RINGS}

    problems = []
    for dirpath, dirs, files in os.walk(root):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(dirpath, file), root)
            parts = rel.split(os.sep)
            folder = parts[1] if parts[0] == "Files" and len(parts) > 2 else parts[0]
            if folder not in layer_of:
                problems.append(f"runner/{rel}: folder '{folder}' is in no layer")
                continue
            rank, name = layer_of[folder]
            with open(os.path.join(dirpath, file), encoding="utf-8") as f:
                for number, text in enumerate(f, 1):
                    m = INCLUDE.match(text)
                    if not m:
                        continue
                    target = m.group(1)
                    top = target.split("/")[0]
                    if "/" not in target or top not in layer_of:
                        problems.append(f"runner/{rel}:{number}: #include \"{target}\" "
                                        "names no folder of a layer")
                        continue
                    trank, tname = layer_of[top]
                    if trank <= rank or (folder, top) in rings:
                        continue
                    problems.append(f"runner/{rel}:{number}: #include \"{target}\" goes up "
                                    f"from {name} ({folder}) to {tname} ({top})")
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} problem(s) with the layer order "
              "(scripts/check_layers.py; layers in CONVENTIONS.md)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
