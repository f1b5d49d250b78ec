#!/usr/bin/env python3
"""Fails when an engine folder includes a folder above it.

The engine's folders are floors: each may include its own folder and the
floors below it, never one above, so the order in which the engine is built
up stays visible and no cycle can come back."""
import os, re, sys

# Lowest first; folders on one floor may not include each other.
FLOORS = [
    ["platform", "ports", "resources"],
    ["core"],
    ["ftp"],
    ["transfer"],
    ["listing"],
    ["operations"],
    ["dialogs"],
    ["shell"],
]
floor_of = {d: i for i, names in enumerate(FLOORS) for d in names}
include = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')

root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
faults = []
for folder, floor in floor_of.items():
    base = os.path.join(root, folder)
    for dirpath, _, files in os.walk(base):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m or m.group(1) == folder:
                        continue
                    target = m.group(1)
                    if target not in floor_of:
                        faults.append(f"{os.path.relpath(path, root)}:{number}: includes {target}/, which is no engine folder")
                    elif floor_of[target] >= floor:
                        faults.append(f"{os.path.relpath(path, root)}:{number}: {folder}/ includes {target}/, which is not below it")
for fault in faults:
    print(fault)
print(f"{len(faults)} layering faults" if faults else "layers hold")
sys.exit(1 if faults else 0)
