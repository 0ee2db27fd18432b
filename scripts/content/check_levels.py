#!/usr/bin/env python3
"""Checks the shipped level files content/Tazvik.1 ... Tazvik.10.

For each file: 24 lines of 40 characters with CR LF ends, only "#", " "
and "."; a wall all round the border; the start cell (2, 2) open and
without food; every food cell reachable from the start; and the level
clearable: the planner finds a run that eats all food, replayed key by key
through the step model. Exit status 1 on any failure.
"""

import os
import sys
from collections import deque

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import snake  # noqa: E402

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                       "content")


def check_format(data):
    errs = []
    if not data.endswith(b"\r\n"):
        errs.append("last line lacks CR LF")
    lines = data.split(b"\r\n")
    if lines[-1] == b"":
        lines.pop()
    if len(lines) != 24:
        errs.append("%d lines, want 24" % len(lines))
    for n, line in enumerate(lines, 1):
        if len(line) != 40:
            errs.append("line %d has %d characters" % (n, len(line)))
        bad = set(line) - set(b"# .")
        if bad:
            errs.append("line %d has %r" % (n, bytes(sorted(bad))))
    return errs, [l.decode("latin-1") for l in lines]


def check_layout(rows):
    errs = []
    for c in range(40):
        if rows[0][c] != "#" or rows[23][c] != "#":
            errs.append("border open in column %d" % (c + 1))
    for r in range(24):
        if rows[r][0] != "#" or rows[r][39] != "#":
            errs.append("border open in row %d" % (r + 1))
    if rows[1][1] != " ":
        errs.append("start cell (2, 2) holds %r" % rows[1][1])
    seen = {(2, 2)}
    q = deque([(2, 2)])
    while q:
        c, r = q.popleft()
        for dc, dr in snake.DELTA.values():
            n = (c + dc, r + dr)
            if 1 <= n[0] <= 40 and 1 <= n[1] <= 24 and n not in seen \
                    and rows[n[1] - 1][n[0] - 1] != "#":
                seen.add(n)
                q.append(n)
    for r in range(24):
        for c in range(40):
            if rows[r][c] == "." and (c + 1, r + 1) not in seen:
                errs.append("food at (%d, %d) unreachable" % (c + 1, r + 1))
    return errs


def replay(rows, keys):
    """Feeds keys one per step, as the game takes them from the queue.
    Returns (cleared, steps)."""
    game = snake.Game(rows)
    i = 0
    while not game.over() and game.steps < 10000:
        key = keys[i] if i < len(keys) else None
        i += 1
        game.step(key)
    return game.food == 0 and not game.crashed, game.steps


def check_clear(rows):
    moves = snake.solve(rows)
    if moves is None:
        return ["no clearing run found"], None
    keys = snake.moves_to_keys(moves)
    ok, steps = replay(rows, keys)
    if not ok:
        return ["planned run does not clear the level in replay"], None
    return [], steps


def main():
    failed = False
    counts = []
    for n in range(1, 11):
        path = os.path.join(CONTENT, "Tazvik.%d" % n)
        data = open(path, "rb").read()
        errs, lines = check_format(data)
        if not errs:
            errs = check_layout(lines)
        steps = None
        if not errs:
            rows = snake.read_level(path)
            e, steps = check_clear(rows)
            errs += e
        food = sum(l.count(".") for l in lines)
        counts.append(food)
        status = "ok" if not errs else "FAIL"
        print("Tazvik.%-2d %-4s food %2d  cleared by planner in %s steps"
              % (n, status, food, steps))
        for e in errs:
            print("    " + e)
        failed |= bool(errs)
    if any(not 8 <= f <= 40 for f in counts):
        print("food count out of 8..40")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
