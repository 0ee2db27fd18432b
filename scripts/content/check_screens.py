#!/usr/bin/env python3
"""Checks the four screen files in content/.

Each file may hold only printable bytes and two kinds of code: ESC[r;cH
inside the 80 x 25 screen and the full colour form ESC[0;3f;4b(;1)(;5)m. It
must show the same picture with deferred wrapping, immediate wrapping (the
door's own mirror) and plain xterm, so nothing scrolls; and the areas the
game draws over (game/areas.h) must stay blank on black. Needs node and
tests/support/ansi-screen.js with its emulator (ANSI_SCREEN overrides its path).
"""

import os
import re
import subprocess
import sys

import areas

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")
TOOL = os.environ.get("ANSI_SCREEN", os.path.join(HERE, "..", "..", "tests", "support", "ansi-screen.js"))

SCREENS = ["Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam", "Tazvik.Lea"]

CODE = re.compile(rb"\x1b\[([0-9;]*)([A-Za-z])")
COLOUR = re.compile(rb"0;3[0-7];4[0-7](;1)?(;5)?")


def check_bytes(data):
    errs = []
    pos = 0
    for m in CODE.finditer(data):
        if m.start() != pos and any(b < 0x20 or b == 0x7F
                                    for b in data[pos:m.start()]):
            errs.append("control byte in text before offset %d" % m.start())
        params, final = m.group(1), m.group(2)
        if final == b"m":
            if not COLOUR.fullmatch(params):
                errs.append("colour code %r not in full form" % params)
        elif final == b"H":
            parts = params.split(b";")
            if len(parts) != 2 or not all(parts) or \
                    not (1 <= int(parts[0]) <= 25 and 1 <= int(parts[1]) <= 80):
                errs.append("cursor code %r" % params)
        else:
            errs.append("unexpected code ESC[%s%s" % (params.decode(),
                                                      final.decode()))
        pos = m.end()
    if any(b < 0x20 or b == 0x7F for b in data[pos:]):
        errs.append("control byte at the end")
    return errs


def render(path, *opts):
    out = subprocess.run(["node", TOOL, "--attrs", *opts, path],
                         capture_output=True, text=True, check=True).stdout
    return out.split("\n")


def check_picture(name, path):
    errs = []
    pending = render(path)
    for opts in (("--wrap", "immediate"), ("--xterm",)):
        if render(path, *opts) != pending:
            errs.append("picture differs with %s" % " ".join(opts))
    text, attrs = pending[:25], pending[25:50]
    if text[24][79] != " ":
        errs.append("bottom-right cell written")
    for c1, r1, c2, r2 in areas.reserved(name):
        for r in range(r1, r2 + 1):
            for c in range(c1, c2 + 1):
                a = attrs[r - 1][2 * c - 2:2 * c]
                if text[r - 1][c - 1] != " " or a[0] != "0":
                    errs.append("reserved cell (%d, %d) not blank on black"
                                % (c, r))
                    break
    return errs, text


def main():
    failed = False
    for name in SCREENS:
        path = os.path.join(CONTENT, name)
        data = open(path, "rb").read()
        errs = check_bytes(data)
        e, text = check_picture(name, path)
        errs += e
        print("%s %s (%d bytes)" % (name, "ok" if not errs else "FAIL",
                                    len(data)))
        for e in errs:
            print("    " + e)
        if "-v" in sys.argv:
            print("\n".join(text))
        failed |= bool(errs)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
