#!/usr/bin/env python3
"""Builds content/Tazvik.Rec, the key line of a demonstration run, and
replays it.

The game queues the line (at most 255 keys) after the opening screen; each
snake step takes at most one key, and a key taken in step k steers the move
of step k + 1. The line clears level 1 on a short tour of its food, gives
one key to the result box, then plays level 2 for a while and turns the
snake back into its own body: the crash ends the demonstration, so a run
left alone ends by itself. "." is the filler: the key map ignores it.

--check replays the existing file only.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import snake  # noqa: E402

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                       "content")
QUEUE = 255
FILLER = "."


def level(n):
    return snake.read_level(os.path.join(CONTENT, "Tazvik.%d" % n))


def walk_distances(game, src):
    from collections import deque
    dist = {src: 0}
    q = deque([src])
    while q:
        cell = q.popleft()
        for dc, dr in snake.DELTA.values():
            nxt = (cell[0] + dc, cell[1] + dr)
            if nxt not in dist and game.get(nxt) != "#":
                dist[nxt] = dist[cell] + 1
                q.append(nxt)
    return dist


def shortest_tour(rows):
    """Food order of the shortest walk from the start through all food
    (walls only, body ignored: level 1's snake stays short)."""
    game = snake.Game(rows)
    foods = sorted(snake.food_cells(game))
    n = len(foods)
    d0 = walk_distances(game, snake.START)
    d = [walk_distances(game, f) for f in foods]
    INF = 1 << 30
    best = [[INF] * n for _ in range(1 << n)]
    back = [[-1] * n for _ in range(1 << n)]
    for i in range(n):
        best[1 << i][i] = d0[foods[i]]
    for mask in range(1 << n):
        row = best[mask]
        for i in range(n):
            if row[i] >= INF:
                continue
            for j in range(n):
                if mask & (1 << j):
                    continue
                v = row[i] + d[i][foods[j]]
                m2 = mask | (1 << j)
                if v < best[m2][j]:
                    best[m2][j] = v
                    back[m2][j] = i
    full = (1 << n) - 1
    last = min(range(n), key=lambda i: best[full][i])
    order, mask = [], full
    while last >= 0:
        order.append(foods[last])
        last, mask = back[mask][last], mask & ~(1 << last)
    return order[::-1]


def crashing_prefix(rows, moves, room, keep_food):
    """Longest prefix of moves that, with one key more turning the snake
    back on itself, fits in room keys and ends in a crash with at least
    keep_food food left (the watcher sees a level being played, not won)."""
    for k in range(min(room - 1, len(moves)), 1, -1):
        keys = snake.moves_to_keys(moves[:k]) + snake.OPPOSITE[moves[k - 1]]
        game = snake.Game(rows)
        for key in keys:
            game.step(key)
            if game.over():
                break
        # the reversal is taken in the last step and crashes in the next
        while not game.over() and game.step(None):
            pass
        if game.crashed and game.food >= keep_food:
            return keys
    return None


def build():
    rows1, rows2 = level(1), level(2)
    moves1 = snake.plan(rows1, order=shortest_tour(rows1))
    if moves1 is None:
        sys.exit("level 1: tour cannot be followed")
    # keys for the moves, one more taken in the step that eats the last
    # food, and one for the result box
    line = snake.moves_to_keys(moves1) + FILLER + FILLER
    moves2 = snake.solve(rows2)
    if moves2 is None:
        sys.exit("level 2: no clearing run found")
    rest = crashing_prefix(rows2, moves2, QUEUE - len(line), keep_food=3)
    if rest is None:
        sys.exit("level 2: no crash within the queue")
    return line + rest


def replay(line, out=print):
    """Runs the queued line through the levels as the game would: a key per
    step, one key for each result box. Returns True when level 1 was
    cleared and a later level ended in a crash, which ends the run."""
    queue = list(line[:QUEUE])
    n, cleared = 1, 0
    while True:
        game = snake.Game(level(n))
        while not game.over():
            key = queue.pop(0) if queue else None
            moved = game.step(key)
            if key is None and not moved:
                break  # no keys left and the snake rests against a wall
        if game.crashed:
            out("level %d: crash after %d steps; %d keys unused"
                % (n, game.steps, len(queue)))
            return cleared >= 1
        if game.food:
            out("level %d: snake rests alive at %s, length %d, %d food left,"
                " after %d steps: the run would never end"
                % (n, game.head, len(game.trail), game.food, game.steps))
            return False
        cleared += 1
        out("level %d: cleared in %d steps, %d keys left" %
            (n, game.steps, len(queue)))
        if not queue:
            out("no key left for the result box")
            return False
        queue.pop(0)  # the result box's key
        n += 1


def main():
    path = os.path.join(CONTENT, "Tazvik.Rec")
    if "--check" not in sys.argv:
        line = build()
        with open(path, "wb") as f:
            f.write(line.encode("ascii") + b"\r\n")
    data = open(path, "rb").read()
    line = data.split(b"\r")[0].split(b"\x1a")[0].decode("latin-1")
    print("Tazvik.Rec: %d keys" % len(line))
    if len(line) > QUEUE:
        print("longer than the queue")
        return 1
    return 0 if replay(line) else 1


if __name__ == "__main__":
    sys.exit(main())
