#!/usr/bin/env python3
"""Builds the level files content/Tazvik.1 ... Tazvik.10.

Each level is drawn on a walled 40 x 24 grid with a few primitives; cells
are (column, row), 1-based, and the snake starts at (2, 2). Run with
--show to print the levels instead of writing them.
"""

import os
import sys

COLS, ROWS = 40, 24
HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")


class Grid:
    def __init__(self):
        self.g = [[" "] * COLS for _ in range(ROWS)]
        self.box(1, 1, COLS, ROWS)

    def put(self, c, r, ch):
        self.g[r - 1][c - 1] = ch

    def fill(self, c1, r1, c2, r2, ch="#"):
        for r in range(min(r1, r2), max(r1, r2) + 1):
            for c in range(min(c1, c2), max(c1, c2) + 1):
                self.put(c, r, ch)
        return self

    def wall(self, c1, r1, c2, r2):
        return self.fill(c1, r1, c2, r2, "#")

    def open(self, c1, r1, c2, r2):
        return self.fill(c1, r1, c2, r2, " ")

    def box(self, c1, r1, c2, r2):
        """Outline of a rectangle."""
        self.wall(c1, r1, c2, r1).wall(c1, r2, c2, r2)
        self.wall(c1, r1, c1, r2).wall(c2, r1, c2, r2)
        return self

    def path(self, *points):
        """A wall along straight segments through the given corners."""
        for (c1, r1), (c2, r2) in zip(points, points[1:]):
            self.wall(c1, r1, c2, r2)
        return self

    def food(self, *cells):
        for c, r in cells:
            self.put(c, r, ".")
        return self

    def mirror4(self, *cells):
        """Food at a cell and its mirror images across both centre lines."""
        for c, r in cells:
            for cc in {c, COLS + 1 - c}:
                for rr in {r, ROWS + 1 - r}:
                    self.put(cc, rr, ".")
        return self

    def rows(self):
        return ["".join(row) for row in self.g]


# Level 1 - meadow: four brackets round a wide field, twelve food in easy
# reach. Short enough to clear in well under 200 steps (the demo does).
def level1():
    g = Grid()
    for c in (10, 26):
        g.wall(c, 6, c + 5, 6).wall(c, 19, c + 5, 19)
    g.wall(10, 6, 10, 8).wall(31, 6, 31, 8)
    g.wall(10, 17, 10, 19).wall(31, 17, 31, 19)
    g.mirror4((6, 4), (5, 11), (19, 10))
    return g


# Level 2 - twin fields: a split in the middle with a channel down the
# centre and two side bars; the fields are reached round the ends.
def level2():
    g = Grid()
    g.wall(9, 5, 18, 5).wall(23, 5, 32, 5)
    g.wall(9, 20, 18, 20).wall(23, 20, 32, 20)
    g.wall(19, 6, 19, 10).wall(22, 6, 22, 10)
    g.wall(19, 15, 19, 19).wall(22, 15, 22, 19)
    g.wall(5, 12, 10, 13).wall(31, 12, 36, 13)
    g.mirror4((5, 3), (6, 8), (9, 10))
    g.food((20, 12), (21, 13), (15, 12), (26, 13))
    return g


# Level 3 - switchback: six corridors joined at alternate ends; the snake
# has to run the whole length, turning at each end.
def level3():
    g = Grid()
    for r, left in ((5, True), (9, False), (13, True), (17, False), (21, True)):
        if left:
            g.wall(1, r, 34, r)
        else:
            g.wall(7, r, 40, r)
    # posts that split the corridors for a stretch
    g.wall(14, 7, 14, 7).wall(27, 11, 27, 11).wall(14, 15, 14, 15)
    g.wall(27, 19, 27, 19)
    g.food((8, 3), (20, 3), (32, 2), (37, 6),
           (30, 7), (18, 8), (6, 7),
           (9, 11), (21, 11), (33, 12),
           (36, 15), (24, 14), (10, 16), (4, 18),
           (15, 19), (28, 20), (37, 22), (22, 23), (8, 22))
    return g


# Level 4 - four rooms: halls joined by doors, each with a closet whose
# food is reached through a two-cell opening.
def level4():
    g = Grid()
    g.wall(20, 1, 20, 24).wall(1, 12, 40, 12)
    g.open(20, 5, 20, 6).open(20, 18, 20, 19)
    g.open(8, 12, 9, 12).open(31, 12, 32, 12)
    # closets: top left opens down, top right opens left,
    # bottom left opens up, bottom right opens right
    g.box(8, 5, 13, 9).open(10, 9, 11, 9)
    g.box(27, 5, 32, 9).open(27, 6, 27, 7)
    g.box(8, 16, 13, 20).open(10, 16, 11, 16)
    g.box(27, 16, 32, 20).open(32, 18, 32, 19)
    g.food((10, 7), (11, 7), (30, 7), (31, 7),
           (10, 18), (11, 18), (29, 17), (30, 19))
    g.food((5, 3), (17, 3), (3, 10), (24, 3), (37, 10),
           (4, 22), (16, 14), (24, 22), (37, 14), (36, 22))
    return g


# Level 5 - spiral: a ring round the edge and a spiral arm, two cells wide,
# winding in from the bottom left to a chamber in the middle.
def level5():
    g = Grid()
    g.path((4, 21), (4, 4), (37, 4), (37, 21), (7, 21), (7, 7), (34, 7),
           (34, 18), (10, 18), (10, 10), (31, 10), (31, 15), (13, 15),
           (13, 13))
    g.food((20, 2), (39, 12), (20, 23), (2, 14),
           (5, 12), (16, 5), (28, 6), (36, 11), (22, 19), (12, 20),
           (8, 14), (18, 8), (26, 9), (33, 14), (20, 17), (11, 13),
           (16, 11), (24, 12), (18, 14), (28, 13), (22, 14))
    return g


# Level 6 - chambers: bays along the top and bottom and two walled
# chambers behind one-cell doors. A long snake cannot turn inside a
# chamber: clear them early.
def level6():
    g = Grid()
    # bays of three columns hanging from the top and bottom walls
    for c in (8, 12, 16, 24, 28, 32):
        g.wall(c, 2, c, 6).wall(c, 19, c, 23)
    # chambers with a single door
    g.box(4, 10, 8, 15).open(8, 12, 8, 12)
    g.box(33, 10, 37, 15).open(33, 13, 33, 13)
    # centre block
    g.wall(17, 11, 24, 14)
    g.food((10, 3), (14, 4), (26, 3), (30, 4), (35, 2), (20, 5),
           (10, 22), (14, 21), (26, 22), (30, 21), (35, 23), (20, 20),
           (5, 11), (7, 14), (34, 11), (36, 14),
           (14, 12), (27, 13), (20, 9), (21, 16), (3, 18), (38, 7))
    return g


# Level 7 - comb: teeth from the top and the bottom make deep bays. The
# bays two cells wide can be turned in; the one-cell slots are traps.
def level7():
    g = Grid()
    for c in (5, 8, 11, 14, 17):
        g.wall(c, 2, c, 9)
    for c in (24, 27, 30, 33, 36):
        g.wall(c, 16, c, 23)
    for c in (5, 8, 11, 14, 17):
        g.wall(c + 19, 2, c + 19, 8)
    for c in (4, 7, 10, 13, 16):
        g.wall(c, 17, c, 23)
    # one-cell slots between double teeth: no food, no way back
    g.wall(20, 2, 20, 7).wall(22, 2, 22, 7)
    g.wall(19, 18, 19, 23).wall(21, 18, 21, 23)
    g.food((6, 3), (9, 5), (12, 3), (15, 6), (18, 8),
           (25, 3), (28, 5), (31, 2), (34, 6), (37, 4),
           (5, 22), (8, 20), (11, 23), (14, 19), (17, 21),
           (25, 22), (28, 18), (31, 21), (34, 23), (37, 19),
           (3, 12), (12, 13), (20, 11), (29, 12), (38, 13), (20, 14))
    return g


# Level 8 - town: blocks between two-cell streets, alleys one cell wide
# that end blind, and two courtyards.
def level8():
    g = Grid()
    blocks = [(4, 4, 9, 7), (12, 4, 17, 7), (23, 4, 28, 7), (31, 4, 37, 7),
              (4, 10, 9, 14), (31, 10, 37, 14),
              (4, 17, 9, 21), (12, 17, 17, 21), (23, 17, 28, 21),
              (31, 17, 37, 21)]
    for b in blocks:
        g.wall(*b)
    # courtyard in the middle with two gates
    g.box(12, 10, 28, 14).open(12, 12, 12, 12).open(28, 12, 28, 12)
    g.wall(20, 10, 20, 14)
    g.open(20, 12, 20, 12)
    # blind alleys cut into blocks
    g.open(6, 4, 6, 6).open(34, 5, 34, 7).open(14, 19, 14, 21)
    g.open(26, 17, 26, 19).open(4, 12, 6, 12)
    g.food((3, 3), (10, 3), (19, 2), (21, 3), (29, 2), (38, 3),
           (11, 8), (20, 8), (30, 9), (2, 9), (39, 9),
           (15, 11), (17, 13), (24, 11), (25, 13), (19, 12), (22, 12),
           (3, 15), (10, 16), (21, 15), (29, 16), (38, 16),
           (2, 23), (11, 22), (19, 23), (22, 22), (30, 23), (39, 22),
           (20, 6), (20, 19))
    return g


# Level 9 - pillars: an open hall with rows of square pillars. Fast and
# forgiving: no dead ends, plenty of food.
def level9():
    g = Grid()
    for r in (5, 11, 17):
        for c in (5, 12, 19, 26, 33):
            g.wall(c, r, c + 2, r + 2)
    g.open(19, 11, 21, 13).wall(20, 12, 20, 12)
    for c in (6, 13, 20, 27, 34):
        g.food((c, 3), (c, 21))
    for c in (10, 17, 24, 31):
        g.food((c, 9), (c, 15), (c, 6), (c, 18))
    g.food((9, 12), (16, 12), (24, 12), (31, 12))
    g.food((3, 9), (38, 9), (3, 15), (38, 15))
    return g


# Level 10 - crossings: an open arena of plus-shaped blocks and corner
# brackets; the most food and the fastest pace.
def level10():
    g = Grid()

    def plus(c, r):
        # a fat cross with a 2 x 2 middle at (c, r)
        g.wall(c - 2, r, c + 3, r + 1).wall(c, r - 2, c + 1, r + 3)

    for c, r in ((8, 6), (8, 17)):
        plus(c, r)
        plus(COLS - c, r)
    g.wall(16, 12, 25, 13)
    g.wall(20, 4, 21, 8).wall(20, 17, 21, 21)
    g.wall(3, 12, 4, 13).wall(37, 12, 38, 13)
    g.mirror4((4, 3), (14, 3), (18, 5), (3, 8), (12, 10), (17, 10),
              (7, 11), (20, 10), (28 - 14, 7), (9, 12))
    return g


LEVELS = [level1, level2, level3, level4, level5, level6, level7, level8,
          level9, level10]


def all_levels():
    return [f().rows() for f in LEVELS]


def main():
    show = "--show" in sys.argv
    for n, rows in enumerate(all_levels(), 1):
        if show:
            food = sum(r.count(".") for r in rows)
            print("Tazvik.%d  food %d" % (n, food))
            print("\n".join(rows))
            print()
            continue
        path = os.path.join(CONTENT, "Tazvik.%d" % n)
        with open(path, "wb") as f:
            f.write(b"".join(r.encode("ascii") + b"\r\n" for r in rows))


if __name__ == "__main__":
    main()
