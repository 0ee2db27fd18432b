#!/usr/bin/env python3
"""The areas where the game draws over a screen, read from game/areas.h,
the one table of them. Run alone it prints them, one a line, as
"screen left top right bottom what", for the tests to hold against the
table the game is built with."""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = os.path.join(HERE, "..", "..", "game", "areas.h")

ENTRY = re.compile(r'constexpr ScreenArea (\w+) = \{"([^"]+)", (\d+), (\d+), '
                   r'(\d+), (\d+), "([^"]+)"\};')
LIST = re.compile(r"constexpr ScreenArea kScreenAreas\[\] = \{([^}]*)\};")


def read(path=HEADER):
    """[(screen, (left, top, right, bottom), what)] in the table's order."""
    text = open(path, encoding="utf-8").read()
    named = {m.group(1): (m.group(2), tuple(int(m.group(i)) for i in range(3, 7)),
                          m.group(7))
             for m in ENTRY.finditer(text)}
    listed = LIST.search(text)
    if not listed:
        raise ValueError("%s: no kScreenAreas table" % path)
    return [named[name.strip()] for name in listed.group(1).split(",")]


def reserved(screen, path=HEADER):
    """The (c1, r1, c2, r2) boxes the game draws over on one screen."""
    return [box for name, box, _ in read(path) if name == screen]


def main():
    for screen, box, what in read():
        print("%s %d %d %d %d %s" % ((screen,) + box + (what,)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
