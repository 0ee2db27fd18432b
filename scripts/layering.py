#!/usr/bin/env python3
"""Checks the layering of the program's sources.

  layering.py SOURCE_DIR BUILD_DIR

Folders form a stack (LAYERS, lowest first): no file includes a header
from a folder above its own, in quotes or angle brackets, by a path from
the top of the tree or relative to the file. Read from the compiled
objects, a source file needs another when it uses a symbol that the other
defines: it may need only files in its own folder or in folders below,
and no chain of such needs may come back round to where it started. No
file touches another's variables: a global in a writable section (.data,
.bss) is used by the file that defines it only, and a variable that every
user holds its own copy of (an inline variable in a header: a unique or
weak symbol) is held by one file only; everyone else goes through the
owner's functions. Prints each fault and exits 1; prints nothing and
exits 0 for a clean tree."""
import os
import re
import subprocess
import sys

LAYERS = ["sys", "text", "console", "door", "game", "tools", "league", "bbs"]

source, build = sys.argv[1], sys.argv[2]
faults = []


def layer(path):
    """The index in LAYERS of the folder a tree-relative path lies in, or None."""
    top = path.split("/")[0]
    return LAYERS.index(top) if top in LAYERS else None


def sources(folder):
    """Every .cpp and .h under folder, as paths from the top of the tree."""
    found = []
    for root, dirs, files in os.walk(os.path.join(source, folder)):
        dirs.sort()
        rel = os.path.relpath(root, source).replace(os.sep, "/")
        found += [rel + "/" + name for name in sorted(files) if name.endswith((".cpp", ".h"))]
    return found


# ---------------------------------------------------------------- includes

include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def included(path, bracket, name):
    """The tree-relative path an include names, or None for one from outside
    the tree. Quotes look beside the including file first, then from the
    top; angle brackets from the top only, and only a file that is there
    (<sys/stat.h> is the system's)."""
    if bracket == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
        if name.startswith(".") or os.path.exists(os.path.join(source, beside)):
            return beside
    top = os.path.normpath(name).replace(os.sep, "/")
    if bracket == '"' or os.path.exists(os.path.join(source, top)):
        return top
    return None


for folder in LAYERS:
    for path in sources(folder):
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for bracket, name in include.findall(text):
            target = included(path, bracket, name)
            if target is not None and layer(target) is not None and layer(target) > layer(path):
                faults.append("%s includes %s from a folder above it" % (path, name))

# ---------------------------------------------------------------- objects

# Objects of the unit libraries: build/<folder>/CMakeFiles/<target>.dir/<file>.cpp.o
# (the programs' main files define nothing anyone may need, but what they
# use is checked like everyone's)
objects, mains = {}, {}
for folder in LAYERS:
    base = os.path.join(build, folder, "CMakeFiles")
    if not os.path.isdir(base):
        continue
    for target in sorted(os.listdir(base)):
        tdir = os.path.join(base, target)
        if not target.endswith(".dir") or not os.path.isdir(tdir):
            continue
        for root, dirs, files in os.walk(tdir):
            rel = os.path.relpath(root, tdir).replace(os.sep, "/")
            for name in files:
                src = folder + "/" + ("" if rel == "." else rel + "/") + name[:-2]
                # An object whose source is gone is a leftover of an older tree.
                if name.endswith(".cpp.o") and os.path.exists(os.path.join(source, src)):
                    (mains if name == "main.cpp.o" else objects)[src] = os.path.join(root, name)
if not objects:
    print("no objects under " + build)
    sys.exit(1)


def run(*command):
    return subprocess.run(list(command), capture_output=True, text=True).stdout


def demangled(sym):
    return run("c++filt", sym).strip() or sym


# Functions and variables each object defines for others (weak and unique
# symbols are inline functions and templates: every user holds its own
# copy, none is anybody's definition), and what each uses.
defined, used = {}, {}
for src, obj in objects.items():
    for line in run("nm", "--defined-only", "-g", obj).splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TDBR":
            defined.setdefault(parts[2], src)
for src, obj in list(objects.items()) + list(mains.items()):
    used[src] = {line.split()[-1] for line in run("nm", "--undefined-only", obj).splitlines() if line.strip()}


def writable(section):
    return section.startswith((".data", ".bss", ".tdata", ".tbss")) and not section.startswith(".data.rel.ro")


# Variables: globals in a writable section, who defines them, and who holds
# a copy of one that has no single definition.
variables, copies = {}, {}
for src, obj in list(objects.items()) + list(mains.items()):
    for line in run("objdump", "-t", obj).splitlines():
        parts = line.split()
        if len(parts) < 6 or parts[2] != "O" or not writable(parts[3]):
            continue
        sym = parts[-1]
        if parts[1] == "g" and src in objects:
            variables[sym] = src
        # The compiler's own (its reference to the exception personality,
        # the guard beside a variable reported already) are nobody's.
        elif parts[1] in "uw" and not sym.startswith(("DW.ref.", "_ZGV")):
            copies.setdefault(sym, set()).add(src)

for src in sorted(used):
    for sym in sorted(used[src]):
        owner = variables.get(sym)
        if owner and owner != src:
            faults.append("%s uses %s's variable %s" % (src, owner, demangled(sym)))
for sym, holders in sorted(copies.items()):
    if len(holders) > 1:
        faults.append("%s each hold a copy of the variable %s: one file must own it"
                      % (" and ".join(sorted(holders)), demangled(sym)))

# ---------------------------------------------------------------- needs

needs = {}  # (user, definer) -> the symbols
for src, syms in used.items():
    for sym in syms:
        owner = defined.get(sym)
        if owner and owner != src:
            needs.setdefault((src, owner), []).append(sym)

for (src, owner), syms in sorted(needs.items()):
    if layer(owner) > layer(src):
        names = sorted(demangled(s) for s in syms)
        more = " and %d more" % (len(names) - 3) if len(names) > 3 else ""
        faults.append("%s uses %s from %s, a folder above it" % (src, ", ".join(names[:3]) + more, owner))

edges = {}
for src in used:
    edges[src] = sorted({owner for (user, owner) in needs if user == src})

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
