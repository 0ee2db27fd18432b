"""Step model of a level and a simple planner, used to check the shipped
levels and to build the demonstration recording.

Cells are (column, row), 1-based, on the 40 x 24 grid. A level is a list of
24 strings of 40 characters holding "#", " " and ".".
"""

from collections import deque
import heapq
import random

COLS, ROWS = 40, 24
START = (2, 2)
DELTA = {"8": (0, -1), "2": (0, 1), "4": (-1, 0), "6": (1, 0)}
OPPOSITE = {"8": "2", "2": "8", "4": "6", "6": "4"}
LETTER = {"E": "8", "X": "2", "S": "4", "D": "6"}


def read_level(path):
    """Reads a level file the way the game does (CR ends a line, LF after
    it belongs to the line end, SUB ends the file) and returns the rows
    padded with NUL to 40 cells; other characters become walls."""
    data = open(path, "rb").read()
    sub = data.find(b"\x1a")
    if sub >= 0:
        data = data[:sub]
    lines, i = [], 0
    while i < len(data) and len(lines) < ROWS:
        j = data.find(b"\r", i)
        if j < 0:
            j = len(data)
        line = data[i:j][:40].decode("latin-1")
        lines.append("".join(ch if ch in " ." else "#" for ch in line))
        i = j + 1
        if i < len(data) and data[i:i + 1] == b"\n":
            i += 1
    while len(lines) < ROWS:
        lines.append("")
    return [row.ljust(COLS, "\0") for row in lines]


class Game:
    """One PlayLevel call: the board, the trail and the direction."""

    def __init__(self, rows):
        self.grid = [list(r.ljust(COLS, "\0")) for r in rows]
        self.set(START, "*")
        self.trail = deque([START])
        self.food = sum(r.count(".") for r in rows)
        if rows[START[1] - 1][START[0] - 1] == ".":
            self.food -= 1
        self.dir = " "
        self.crashed = False
        self.points = 0
        self.steps = 0

    def get(self, cell):
        c, r = cell
        if 1 <= c <= COLS and 1 <= r <= ROWS:
            return self.grid[r - 1][c - 1]
        return "#"  # outside the grid counts as wall

    def set(self, cell, ch):
        c, r = cell
        self.grid[r - 1][c - 1] = ch

    @property
    def head(self):
        return self.trail[-1]

    def over(self):
        return self.crashed or self.food == 0

    def step(self, key=None):
        """One step: move with the current direction, then take the key
        (None = no key queued), then eat or move the tail. Returns True when
        the head entered a new cell."""
        self.steps += 1
        prev = self.head
        head = prev
        if self.dir in DELTA:
            dc, dr = DELTA[self.dir]
            nxt = (prev[0] + dc, prev[1] + dr)
            if self.get(nxt) != "#":
                head = nxt
        if key is not None:
            k = key.upper()
            k = LETTER.get(k, k)
            if k in DELTA:
                self.dir = k
            elif k == "\x1b":
                raise ValueError("recording holds ESC")
        if head == prev:
            return False
        cell = self.get(head)
        if cell == "*":
            self.crashed = True
        if cell == ".":
            self.food -= 1
            self.points += 5
        else:
            tail = self.trail.popleft()
            self.set(tail, " ")
        self.set(head, "*")
        self.trail.append(head)
        return True


# --- planner ---------------------------------------------------------------

def _body_index(game):
    """Cell -> index in the trail (0 = tail)."""
    return {cell: i for i, cell in enumerate(game.trail)}


def _passable(game, body, cell, t):
    """Can the head enter cell at its t-th move from now (no food eaten
    meanwhile)? A body cell with trail index i is free from move i + 2 on."""
    ch = game.get(cell)
    if ch == "#":
        return False
    i = body.get(cell)
    return i is None or t >= i + 2


def path_to(game, targets, heading):
    """Shortest move list from the head to one of targets (a set), fewest
    turns among equals. heading is the direction of the last move."""
    body = _body_index(game)
    start = game.head
    dist = {(start, heading): (0, 0)}
    prev = {}
    heap = [(0, 0, start, heading)]
    while heap:
        steps, turns, cell, d = heapq.heappop(heap)
        if dist.get((cell, d)) != (steps, turns):
            continue
        if cell in targets and steps > 0:
            moves = []
            key = (cell, d)
            while key in prev:
                moves.append(key[1])
                key = prev[key]
            return moves[::-1]
        for nd, (dc, dr) in DELTA.items():
            nxt = (cell[0] + dc, cell[1] + dr)
            if not _passable(game, body, nxt, steps + 1):
                continue
            cost = (steps + 1, turns + (nd != d))
            if cost < dist.get((nxt, nd), (1 << 30, 0)):
                dist[(nxt, nd)] = cost
                prev[(nxt, nd)] = (cell, d)
                heapq.heappush(heap, (cost[0], cost[1], nxt, nd))
    return None


def clone(game):
    g = Game.__new__(Game)
    g.grid = [row[:] for row in game.grid]
    g.trail = deque(game.trail)
    g.food, g.dir, g.crashed = game.food, game.dir, game.crashed
    g.points, g.steps = game.points, game.steps
    return g


def play_moves(game, moves):
    """Applies moves directly (one per step, direction set just before the
    move). Returns False on a crash or a blocked move."""
    for m in moves:
        before = game.head
        game.dir = m
        if not game.step():
            return False
        if game.crashed:
            return False
        if game.head == before:
            return False
        if game.food == 0:
            return True
    return True


def reachable_count(game):
    """Cells the head can still reach, counting body cells as they free."""
    body = _body_index(game)
    seen = {game.head: 0}
    q = deque([game.head])
    while q:
        cell = q.popleft()
        t = seen[cell]
        for dc, dr in DELTA.values():
            nxt = (cell[0] + dc, cell[1] + dr)
            if nxt in seen or not _passable(game, body, nxt, t + 1):
                continue
            seen[nxt] = t + 1
            q.append(nxt)
    return len(seen) - 1


def safe(game):
    """After eating: can the snake still chase its own tail (or is it done)?"""
    if game.food == 0:
        return True
    if len(game.trail) == 1:
        return reachable_count(game) > 0
    return path_to(game, {game.trail[0]}, last_move(game)) is not None


def last_move(game):
    if len(game.trail) < 2:
        return game.dir if game.dir in DELTA else " "
    (c1, r1), (c2, r2) = game.trail[-2], game.trail[-1]
    for d, (dc, dr) in DELTA.items():
        if (c1 + dc, r1 + dr) == (c2, r2):
            return d
    return " "


def food_cells(game):
    return {(c + 1, r + 1) for r in range(ROWS) for c in range(COLS)
            if game.grid[r][c] == "."}


def plan(rows, order=None, rng=None, limit=5000):
    """Plans moves that clear the level. order: optional list of food cells
    to eat in that order (level 1's short tour). rng: randomises which safe
    food is taken among near ones. Returns the move list or None."""
    game = Game(rows)
    moves = []
    stalls = 0
    order = list(order) if order else None
    while game.food > 0 and len(moves) < limit and stalls < 100:
        foods = food_cells(game)
        heading = last_move(game)
        chosen = None
        if order:
            targets = [order[0]] if order[0] in foods else []
            if not targets:
                order.pop(0)
                continue
        else:
            targets = rank_foods(game, foods, heading)
            if rng and len(targets) > 1:
                k = min(3, len(targets))
                head, rest = targets[:k], targets[k:]
                rng.shuffle(head)
                targets = head + rest
        for target in targets:
            p = path_to(game, {target}, heading)
            if p is None:
                continue
            trial = clone(game)
            if not play_moves(trial, p) or not safe(trial):
                continue
            chosen = p
            break
        if chosen is None:
            # stall: take the step that keeps the most room, tail first
            best = None
            for d, (dc, dr) in DELTA.items():
                if len(game.trail) > 1 and d == OPPOSITE.get(heading):
                    continue
                trial = clone(game)
                if not play_moves(trial, [d]):
                    continue
                score = (safe(trial), reachable_count(trial),
                         rng.random() if rng else 0)
                if best is None or score > best[0]:
                    best = (score, d)
            if best is None:
                return None
            chosen = [best[1]]
            stalls += 1
        else:
            stalls = 0
        if not play_moves(game, chosen):
            return None
        moves.extend(chosen)
        if order and game.head == order[0]:
            order.pop(0)
    return moves if game.food == 0 else None


def pocket_size(game, food):
    """Open cells round a food cell up to the nearest one-cell-wide door (an
    open cell between two walls). Small pockets must be eaten while the
    snake is short."""
    def door(cell):
        c, r = cell
        horiz = game.get((c - 1, r)) != "#" and game.get((c + 1, r)) != "#"
        vert = game.get((c, r - 1)) != "#" and game.get((c, r + 1)) != "#"
        walls = sum(game.get((c + dc, r + dr)) == "#"
                    for dc, dr in DELTA.values())
        return walls == 2 and (horiz or vert)
    seen = {food}
    q = deque([food])
    while q and len(seen) < 200:
        cell = q.popleft()
        if cell != food and door(cell):
            continue
        for dc, dr in DELTA.values():
            nxt = (cell[0] + dc, cell[1] + dr)
            if nxt not in seen and game.get(nxt) != "#":
                seen.add(nxt)
                q.append(nxt)
    return len(seen)


def rank_foods(game, foods, heading):
    """Foods in small pockets first, then by distance from the head."""
    dist = {game.head: 0}
    q = deque([game.head])
    while q:
        cell = q.popleft()
        for dc, dr in DELTA.values():
            nxt = (cell[0] + dc, cell[1] + dr)
            if nxt not in dist and game.get(nxt) != "#":
                dist[nxt] = dist[cell] + 1
                q.append(nxt)
    return sorted((f for f in foods if f in dist),
                  key=lambda f: (pocket_size(game, f) > 40, dist[f]))


def moves_to_keys(moves):
    """Key for step i (1-based) is the direction of the move in step i + 1;
    a repeated direction is written as the filler "."."""
    keys, last = [], None
    for m in moves:
        keys.append(m if m != last else ".")
        last = m
    return "".join(keys)


def solve(rows, tries=20, seed=1):
    """Finds a clearing plan: plain greedy first, then randomised runs."""
    moves = plan(rows)
    if moves is not None:
        return moves
    rng = random.Random(seed)
    for _ in range(tries):
        moves = plan(rows, rng=rng)
        if moves is not None:
            return moves
    return None
