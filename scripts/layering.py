#!/usr/bin/env python3
"""Checks the layering of the program's sources.

  layering.py SOURCE_DIR BUILD_DIR

Folders form a stack (LAYERS, lowest first): no file includes a header
from a folder above its own. Files do not need each other: from the
compiled objects, a source file needs another when it uses a symbol that
the other defines, and no chain of such needs may come back round to
where it started. No file touches another's variables: a global in a
writable section (.data, .bss) is used by the file that defines it only;
everyone else goes through the owner's functions. Prints each fault and
exits 1; prints nothing and exits 0 for a clean tree."""
import os
import re
import subprocess
import sys

LAYERS = ["sys", "text", "console", "door", "game", "tools", "league", "bbs"]

source, build = sys.argv[1], sys.argv[2]
faults = []

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
for folder in LAYERS:
    path = os.path.join(source, folder)
    if not os.path.isdir(path):
        continue
    for name in sorted(os.listdir(path)):
        if not name.endswith((".cpp", ".h")):
            continue
        with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
            for inc in include.findall(f.read()):
                top = inc.split("/")[0]
                if top in LAYERS and LAYERS.index(top) > LAYERS.index(folder):
                    faults.append("%s/%s includes %s from a folder above it" % (folder, name, inc))

# Objects of the unit libraries: build/<folder>/CMakeFiles/<target>.dir/<file>.cpp.o
# (the programs' main files are only looked at for variables: no one needs them)
objects, mains = {}, {}
for folder in LAYERS:
    base = os.path.join(build, folder, "CMakeFiles")
    if not os.path.isdir(base):
        continue
    for target in os.listdir(base):
        tdir = os.path.join(base, target)
        if not target.endswith(".dir") or not os.path.isdir(tdir):
            continue
        for name in os.listdir(tdir):
            # An object whose source is gone is a leftover of an older tree.
            if name.endswith(".cpp.o") and os.path.exists(os.path.join(source, folder, name[:-2])):
                (mains if name == "main.cpp.o" else objects)[folder + "/" + name[:-2]] = os.path.join(tdir, name)
if not objects:
    print("no objects under " + build)
    sys.exit(1)

defined, used = {}, {}
for src, obj in objects.items():
    out = subprocess.run(["nm", "--defined-only", "-g", obj], capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        # Weak and unique symbols are inline functions and templates:
        # every user holds its own copy, none is anybody's definition.
        if len(parts) == 3 and parts[1] in "TDBR":
            defined.setdefault(parts[2], src)
    out = subprocess.run(["nm", "--undefined-only", obj], capture_output=True, text=True).stdout
    used[src] = {line.split()[-1] for line in out.splitlines() if line.strip()}

# Variables: globals in a writable section, and who defines them.
variables = {}
for src, obj in objects.items():
    out = subprocess.run(["objdump", "-t", obj], capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 6 and parts[1] == "g" and parts[2] == "O":
            section = parts[3]
            if section.startswith((".data", ".bss", ".tdata", ".tbss")) and not section.startswith(".data.rel.ro"):
                variables[parts[-1]] = src
for src, obj in list(objects.items()) + list(mains.items()):
    if src not in used:
        out = subprocess.run(["nm", "--undefined-only", obj], capture_output=True, text=True).stdout
        used[src] = {line.split()[-1] for line in out.splitlines() if line.strip()}
    for sym in sorted(used[src]):
        owner = variables.get(sym)
        if owner and owner != src:
            name = subprocess.run(["c++filt", sym], capture_output=True, text=True).stdout.strip() or sym
            faults.append("%s uses %s's variable %s" % (src, owner, name))

edges = {src: sorted({defined[s] for s in syms if s in defined and defined[s] != src}) for src, syms in used.items()}

state, stack = {}, []


def visit(node):
    state[node] = 1
    stack.append(node)
    for nxt in edges.get(node, ()):
        if state.get(nxt) == 1:
            faults.append("files need each other: " + " -> ".join(stack[stack.index(nxt):] + [nxt]))
        elif nxt not in state:
            visit(nxt)
    stack.pop()
    state[node] = 2


for node in sorted(edges):
    if node not in state:
        visit(node)

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
