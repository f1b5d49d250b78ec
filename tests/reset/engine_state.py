#!/usr/bin/env python3
"""Fails when the engine library holds writable state that is not listed in
engine_state.txt beside this file, or when a listed piece is gone.

Every piece of engine state must be returned to its start by ResetEngine();
the list says, for each, what resets it, so a new global cannot slip in
without somebody deciding how it is reset (and adding that to ResetEngine)."""
import os, re, subprocess, sys

library, listing = sys.argv[1], sys.argv[2]
out = subprocess.run(["nm", "-A", "-C", "--defined-only", library], capture_output=True, text=True, check=True).stdout
# Constants (our kName convention) hold no state; a sanitizer build places
# some of them in writable data, so they are left out on both sides.
def constant(name):
    return re.match(r"k[A-Z]", re.split(r"::", re.sub(r"\(.*?\)", "", name))[-1]) is not None

found = set()
for line in out.splitlines():
    m = re.match(r"^[^:]*:([^:]+\.o):[0-9a-f]+ ([bBdD]) (.*)$", line)
    if not m:
        continue
    name = m.group(3)
    # What the compiler makes for itself is no state of ours.
    if name.startswith(("guard variable", "typeinfo", "vtable", "__", ".L", "_GLOBAL")):
        continue
    if not constant(name):
        found.add(f"{m.group(1)} {name}")

listed = {}
with open(listing, encoding="utf-8") as f:
    for number, line in enumerate(f, 1):
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        key, _, how = line.partition("  # ")
        if not how.strip():
            print(f"{listing}:{number}: says not what resets it: {line}")
            sys.exit(1)
        if not constant(key.split(" ", 1)[1]):
            listed[key.strip()] = how

new = sorted(found - listed.keys())
gone = sorted(listed.keys() - found)
for key in new:
    print(f"new engine state, not listed: {key}\n  reset it in ResetEngine() and list it in {os.path.basename(listing)}")
for key in gone:
    print(f"listed, but no longer in the engine: {key}")
if new or gone:
    sys.exit(1)
print(f"{len(found)} pieces of engine state, each with its reset")
