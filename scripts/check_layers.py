#!/usr/bin/env python3
# Layer check for runner/: each folder sits in one layer (LAYERS); a file includes only its
# own layer and those below, or across a named ring (RINGS); a sealed folder (SEALED)
# includes only itself and standard headers. Names each upward or unsealing include,
# each folder in no layer and, with --objects BUILD_DIR, each use in a built object of a
# definition from a higher layer; exits 1 on any. It first checks itself on a small tree.
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# Lowest first; a layer's folders may include each other. "platform" is the top-level
# platform/ library (the only code that knows SDL), which runner/Platform sits beside.
LAYERS = [
    ("platform", ["Platform", "platform", "KXAL"]),
    ("base", ["Base"]),
    ("values", ["Code", "Variable", "Support", "Debug", "Extension", "Networking"]),
    ("objects", ["Object", "Path", "DataStructures", "Buffer", "Sprite", "Sequence", "Graphics",
                 "IO"]),
    ("rooms", ["Room", "UI", "Particle"]),
    ("run", ["Run", "Time", "Window"]),
    ("functions", ["Function"]),
    ("runner", ["Runner", "Runtime"]),
]

# Folder pairs that may include each other across layers, and why.
RING_WHY = ("values and objects need each other: a value holds arrays, structs, methods "
            "and instances, and an object holds values; value operations and variable "
            "access reach the object's variable map and the collector, which hold values")
RINGS = {("Code", "Object"): RING_WHY, ("Variable", "Object"): RING_WHY}

# Folders that are libraries of their own: they include only themselves and, in angle
# brackets, standard headers (no extension), and their objects use nothing of the runner.
SEALED = {"KXAL": "the audio library reaches the OS only through the platform tables its host hands in"}
# Pure decoders a sealed folder may include: they reach the data only through the
# callbacks the folder hands them.
SEALED_DECODERS = {"KXAL": ("tremor/",)}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runner"))


def layer_table():
    layer_of = {}
    for rank, (name, folders) in enumerate(LAYERS):
        for folder in folders:
            layer_of[folder] = (rank, name)
    return layer_of


def folder_of(rel):
    parts = rel.split("/")
    return parts[1] if parts[0] == "Files" and len(parts) > 2 else parts[0]


def goes_up(layer_of, folder, top):
    if folder in SEALED:
        return top != folder
    if (folder, top) in RINGS or (top, folder) in RINGS:
        return False
    return layer_of[top][0] > layer_of[folder][0]


def check_includes(layer_of, root=ROOT):
    problems = []
    for dirpath, dirs, files in os.walk(root):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(dirpath, file), root).replace(os.sep, "/")
            folder = folder_of(rel)
            if folder not in layer_of:
                problems.append(f"runner/{rel}: folder '{folder}' is in no layer")
                continue
            with open(os.path.join(dirpath, file), encoding="utf-8") as f:
                for number, text in enumerate(f, 1):
                    angle = ANGLE_INCLUDE.match(text)
                    if (angle and folder in SEALED and "." in angle.group(1)
                            and not angle.group(1).startswith(SEALED_DECODERS.get(folder, ()))):
                        problems.append(f"runner/{rel}:{number}: #include <{angle.group(1)}> is no "
                                        f"standard header ({folder} is sealed: {SEALED[folder]})")
                    m = INCLUDE.match(text)
                    if not m:
                        continue
                    target = m.group(1)
                    top = target.split("/")[0]
                    if "/" not in target or top not in layer_of:
                        problems.append(f"runner/{rel}:{number}: #include \"{target}\" "
                                        "names no folder of a layer")
                    elif folder in SEALED and top != folder:
                        problems.append(f"runner/{rel}:{number}: #include \"{target}\" leaves "
                                        f"{folder} ({folder} is sealed: {SEALED[folder]})")
                    elif goes_up(layer_of, folder, top):
                        problems.append(f"runner/{rel}:{number}: #include \"{target}\" goes up "
                                        f"from {layer_of[folder][1]} ({folder}) to "
                                        f"{layer_of[top][1]} ({top})")
    return problems


def symbols(obj):
    # (defined, undefined) names of one object file.
    out = subprocess.run(["nm", "-C", obj], capture_output=True, text=True, check=True).stdout
    defined, undefined = [], []
    for line in out.splitlines():
        if line.startswith(" ") and line.strip().startswith("U "):
            undefined.append(line.strip()[2:])
        else:
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[1] in "TDBRV":
                defined.append(parts[2])
    return defined, undefined


def check_objects(layer_of, build):
    # Objects of sources that still exist (a moved file leaves its old object behind).
    base = os.path.join(build, "runner", "CMakeFiles", "runner_core.dir")
    # Each sealed folder builds its own target (runner/KXAL -> kxal).
    bases = [(base, "")] + [(os.path.join(build, "runner", folder, "CMakeFiles", folder.lower() + ".dir"),
                             folder + "/") for folder in SEALED]
    objects = {}
    for where, prefix in bases:
        for dirpath, _, files in os.walk(where):
            for file in files:
                if file.endswith(".cpp.o"):
                    rel = prefix + os.path.relpath(os.path.join(dirpath, file), where).replace(os.sep, "/")[:-2]
                    if os.path.exists(os.path.join(ROOT, rel)) and folder_of(rel) in layer_of:
                        objects[rel] = os.path.join(dirpath, file)
    if not objects:
        return [f"{base}: no runner objects to read (build first)"]
    with ThreadPoolExecutor(max_workers=4) as pool:
        tables = dict(zip(objects, pool.map(symbols, objects.values())))
    home_of = {}
    for rel, (defined, _) in tables.items():
        for symbol in defined:
            home_of.setdefault(symbol, folder_of(rel))
    problems = []
    for rel, (_, undefined) in sorted(tables.items()):
        folder = folder_of(rel)
        for symbol in undefined:
            home = home_of.get(symbol)
            if home and goes_up(layer_of, folder, home):
                problems.append(f"runner/{rel}: uses {symbol}, defined up in {home} "
                                f"({layer_of[home][1]})")
    return problems


def self_test(layer_of):
    # A small tree with one include of each kind: the check must name exactly the
    # upward one and the unplaced folder.
    files = {
        "Files/Object/Down.cpp": '#include "Code/RValue.h"\n',
        "Files/Code/Ring.cpp": '#include "Object/ObjectBase.h"\n',
        "Files/Object/Up.cpp": '// x\n#include "Room/Room.h"\n',
        "Files/Nowhere/New.cpp": "",
        "KXAL/src/Own.cpp": '#include "KXAL/src/KXAL.h"\n#include <cstdint>\n#include <tremor/ivorbisfile.h>\n',
        "KXAL/src/Out.cpp": '#include "Platform/Thread.h"\n#include <SDL.h>\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        found = sorted(check_includes(layer_of, root))
    sealed = f"(KXAL is sealed: {SEALED['KXAL']})"
    expected = ["runner/Files/Nowhere/New.cpp: folder 'Nowhere' is in no layer",
                "runner/Files/Object/Up.cpp:2: #include \"Room/Room.h\" goes up from objects "
                "(Object) to rooms (Room)",
                f"runner/KXAL/src/Out.cpp:1: #include \"Platform/Thread.h\" leaves KXAL {sealed}",
                f"runner/KXAL/src/Out.cpp:2: #include <SDL.h> is no standard header {sealed}"]
    return [] if found == expected else [f"check_layers self-test: found {found}"]


def main():
    layer_of = layer_table()
    problems = self_test(layer_of)
    if problems:
        print(problems[0])
        return 1
    problems = check_includes(layer_of)
    if len(sys.argv) == 3 and sys.argv[1] == "--objects":
        problems += check_objects(layer_of, sys.argv[2])
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} problem(s) with the layer order "
              "(scripts/check_layers.py; layers in CONVENTIONS.md)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
