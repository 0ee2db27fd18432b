#!/usr/bin/env python3
"""Builds the five screen files: Tazvik.Ope (opening), Tazvik.GOv (game
over), Tazvik.Wow (a place in the hall of fame), Tazvik.Fam (the hall of
fame frame) and Tazvik.Lea (the league standings frame).

Each screen is painted on an 80 x 25 canvas of (code page 437 byte,
attribute) cells and written as ANSI: a cursor position for every run of
cells and the full "ESC[0;3f;4b(;1)(;5)m" colour form, so that terminals and
the door's own mirror agree. Cells left blank on a black background are not
sent (the game clears the screen first); the bottom-right cell is never
written, so nothing can scroll.
"""

import os
import sys

import areas

W, H = 80, 25
HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")

# PC colour numbers
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, WHITE = range(8)
GREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, BWHITE = range(8, 16)
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]  # PC colour -> ANSI colour number

FULL, LOWER, UPPER = 0xDB, 0xDC, 0xDF
SHADE1, SHADE2, SHADE3 = 0xB0, 0xB1, 0xB2


def attr(fg, bg=BLACK, blink=False):
    return fg | (bg << 4) | (0x80 if blink else 0)


def colour_code(a):
    s = "\x1b[0;%d;%d" % (30 + ANSI[a & 7], 40 + ANSI[(a >> 4) & 7])
    if a & 0x08:
        s += ";1"
    if a & 0x80:
        s += ";5"
    return s + "m"


def cp437(text):
    """Text to code page 437 bytes; the few non-ASCII glyphs used here are
    given by their Unicode look-alikes. The glyphs of bytes below 0x20 are
    never used: on the line they are control bytes."""
    table = {"█": 0xDB, "▄": 0xDC, "▀": 0xDF, "░": 0xB0, "▒": 0xB1,
             "▓": 0xB2, "═": 0xCD, "║": 0xBA, "╔": 0xC9, "╗": 0xBB,
             "╚": 0xC8, "╝": 0xBC, "─": 0xC4, "│": 0xB3, "┌": 0xDA,
             "┐": 0xBF, "└": 0xC0, "┘": 0xD9, "·": 0xFA, "∙": 0xF9,
             "°": 0xF8, "■": 0xFE, "«": 0xAE, "»": 0xAF}
    out = []
    for ch in text:
        if 0x20 <= ord(ch) < 0x7F:
            out.append(ord(ch))
        elif table.get(ch) is not None:
            out.append(table[ch])
        else:
            raise ValueError("no code page 437 glyph for %r" % ch)
    return out


class Canvas:
    def __init__(self):
        self.cells = [[(0x20, 0x07)] * W for _ in range(H)]
        self.reserved = []  # (c1, r1, c2, r2) the game draws over: areas.py
        self.cursor = (1, 1)

    def is_reserved(self, c, r):
        return any(c1 <= c <= c2 and r1 <= r <= r2
                   for c1, r1, c2, r2 in self.reserved)

    def put(self, c, r, byte, a):
        if not (1 <= c <= W and 1 <= r <= H):
            return
        if (c, r) == (W, H):
            raise ValueError("bottom-right cell written")
        if self.is_reserved(c, r):
            raise ValueError("cell (%d, %d) is reserved" % (c, r))
        self.cells[r - 1][c - 1] = (byte, a)

    def text(self, c, r, s, a):
        for i, b in enumerate(cp437(s)):
            self.put(c + i, r, b, a)
        return c + len(s)

    def center(self, r, s, a, c1=1, c2=W):
        c = c1 + (c2 - c1 + 1 - len(s)) // 2
        self.text(c, r, s, a)
        return c

    def fill(self, c1, r1, c2, r2, byte, a):
        for r in range(r1, r2 + 1):
            for c in range(c1, c2 + 1):
                self.put(c, r, byte, a)

    def frame(self, c1, r1, c2, r2, a, double=True):
        h, v, tl, tr, bl, br = ("═║╔╗╚╝" if double else "─│┌┐└┘")
        self.text(c1, r1, tl + h * (c2 - c1 - 1) + tr, a)
        self.text(c1, r2, bl + h * (c2 - c1 - 1) + br, a)
        for r in range(r1 + 1, r2):
            self.text(c1, r, v, a)
            self.text(c2, r, v, a)

    def pixels(self, c0, r0, rows, palette):
        """Pixel art at two pixels per cell (upper and lower half). rows are
        strings of palette keys, an even number of them; "." is empty."""
        if len(rows) % 2:
            rows = rows + ["." * len(rows[0])]
        for y in range(0, len(rows), 2):
            for x in range(len(rows[y])):
                top = palette.get(rows[y][x])
                bot = palette.get(rows[y + 1][x]) if x < len(rows[y + 1]) \
                    else None
                self.half(c0 + x, r0 + y // 2, top, bot)

    def half(self, c, r, top, bot):
        if top is None and bot is None:
            return
        if top == bot:
            self.put(c, r, FULL, attr(top))
        elif top is None:
            self.put(c, r, LOWER, attr(bot))
        elif bot is None:
            self.put(c, r, UPPER, attr(top))
        elif bot < 8:
            self.put(c, r, UPPER, attr(top, bot))
        elif top < 8:
            self.put(c, r, LOWER, attr(bot, top))
        else:  # two bright colours: the lower one loses its brightness
            self.put(c, r, UPPER, attr(top, bot & 7))

    def encode(self):
        out = []
        cur = None
        for r in range(1, H + 1):
            row = self.cells[r - 1]
            last = W - 1 if r == H else W

            def shown(c):
                b, a = row[c - 1]
                return not (b == 0x20 and (a & 0x70) == 0)

            c = 1
            while c <= last:
                if not shown(c):
                    c += 1
                    continue
                out.append("\x1b[%d;%dH" % (r, c))
                while c <= last:
                    if not shown(c):
                        # bridge short gaps with blanks, else jump
                        n = c
                        while n <= last and not shown(n):
                            n += 1
                        if n > last or n - c > 4 or any(
                                self.is_reserved(k, r) for k in range(c, n)):
                            break
                    b, a = row[c - 1]
                    if b == 0x20 and (a & 0x70) == 0:
                        a = cur if cur is not None and (cur & 0x70) == 0 \
                            else 0x07
                    if a != cur:
                        out.append(colour_code(a))
                        cur = a
                    out.append(chr(b))
                    c += 1
        out.append(colour_code(0x07))
        out.append("\x1b[%d;%dH" % (self.cursor[1], self.cursor[0]))
        return "".join(out).encode("latin-1")


# --- a 5 x 7 block font ------------------------------------------------------

FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "G": [" ####", "#    ", "#    ", "# ###", "#   #", "#   #", " ####"],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    "!": ["##", "##", "##", "##", "##", "  ", "##"],
    " ": ["   "] * 7,
}


def banner(cv, c0, r0, word, colours, shadow, sx=2, sy=2, gap=1):
    """Draws word in the block font, each font pixel sx columns by sy half
    rows, coloured by text row (colours[i] for the i-th text row), with a
    drop shadow one column right and one half row down. Returns the width."""
    glyphs = [FONT[ch] for ch in word]
    width = sum(len(g[0]) * sx for g in glyphs) + gap * sx * (len(glyphs) - 1)
    hh = 7 * sy
    grid = [[None] * (width + 1) for _ in range(hh + 2)]
    x = 0
    for g in glyphs:
        for fy, line in enumerate(g):
            for fx, ch in enumerate(line):
                if ch != "#":
                    continue
                for dy in range(sy):
                    for dx in range(sx):
                        grid[fy * sy + dy][x + fx * sx + dx] = "L"
        x += len(g[0]) * sx + gap * sx
    for y in range(hh + 1, 0, -1):
        for x in range(width, 0, -1):
            if grid[y][x] is None and grid[y - 1][x - 1] == "L":
                grid[y][x] = "S"
    for y in range(0, hh + 2, 2):
        row = y // 2
        col = colours[min(row, len(colours) - 1)]
        pal = {"L": col, "S": shadow}
        for x in range(width + 1):
            top = pal.get(grid[y][x])
            bot = pal.get(grid[y + 1][x]) if y + 1 < len(grid) else None
            cv.half(c0 + x, r0 + row, top, bot)
    return width + 1


def banner_width(word, sx=2, gap=1):
    glyphs = [FONT[ch] for ch in word]
    return sum(len(g[0]) * sx for g in glyphs) + gap * sx * (len(glyphs) - 1) + 1


# --- pieces ------------------------------------------------------------------

WALL = attr(LCYAN)      # the game draws walls in light cyan
SNAKE = attr(BWHITE)    # and the snake in bright white
FOOD = attr(LRED)       # and the food in light red


def snake_strip(cv, c, r, cells):
    """A little piece of playfield: "W" wall, "S" snake, "F" food, "O" a
    crash, " " open; each cell two columns, as the game draws them."""
    for i, ch in enumerate(cells):
        x = c + 2 * i
        if ch == "W":
            cv.put(x, r, FULL, WALL)
            cv.put(x + 1, r, FULL, WALL)
        elif ch == "S":
            cv.text(x, r, "{}", SNAKE)
        elif ch == "F":
            cv.text(x, r, "<>", FOOD)
        elif ch == "O":
            cv.text(x, r, "OO", SNAKE)


TROPHY = [
    "......yYYYYYYYYYYYYYYy......",
    "....yYYWWYYYYYYYYYYYYYYy....",
    "..yyyYWWYYYYYYYYYYYYYYYyyy..",
    ".y...YWWYYYYYYYYYYYYYYYy..y.",
    ".y...YWWYYYYYYYYYYYYYYyy..y.",
    ".y...yYWWYYYYYYYYYYYYYyy..y.",
    "..y..yYWWYYYYYYYYYYYYyyy.y..",
    "...yy.yYWYYYYYYYYYYYyyy.y...",
    ".....yyyYYYYYYYYYYYyyyy.....",
    ".......yyYYYYYYYYYyyy.......",
    ".........yyYYYYYyyy.........",
    "...........yYYyy............",
    "...........yYYyy............",
    "..........yYYYYyy...........",
    "........yyYYYYYYyyy.........",
    "......rrrrrrrrrrrrrrrr......",
    "......rrrrrrrrrrrrrrrr......",
    "......rrrrrrrrrrrrrrrr......",
    "......rrrrrrrrrrrrrrrr......",
    ".....rrrrrrrrrrrrrrrrrr.....",
]
TROPHY_PAL = {"Y": YELLOW, "y": BROWN, "W": BWHITE, "r": RED}


def trophy(cv, c, r, plate):
    cv.pixels(c, r, TROPHY, TROPHY_PAL)
    # the plate on the plinth, engraved in yellow on red
    cv.center(r + 8, plate, attr(YELLOW, RED), c + 6, c + 21)


def sparkle(cv, spots):
    """Small stars, only on empty cells."""
    for c, r, ch, colour in spots:
        if cv.cells[r - 1][c - 1] == (0x20, 0x07):
            cv.text(c, r, ch, attr(colour))


# --- the screens -------------------------------------------------------------

def opening():
    cv = Canvas()
    # top band
    for c in range(1, W + 1):
        cv.put(c, 1, LOWER, attr(BLUE))
    w = banner_width("TAZVIK")
    c0 = (W - w) // 2 + 1
    banner(cv, c0, 2, "TAZVIK", [LGREEN, LGREEN, LGREEN, GREEN, GREEN,
                                 GREEN, GREEN, GREEN], BLUE)
    cv.center(10, "~  a hungry snake for your terminal  ~", attr(LCYAN))

    cv.frame(3, 11, 78, 22, attr(LBLUE), double=True)
    cv.text(6, 11, " How to play ", attr(YELLOW, BLUE))
    hi, lo, key = attr(BWHITE), attr(WHITE), attr(YELLOW)
    cv.text(6, 13, "Steer the snake with the keypad digits", lo)
    cv.text(6, 14, "or with the letters E, S, D and X:", lo)
    # key diagram: each direction with its digit and its letter
    k = 60
    cv.text(k - 1, 12, "up", attr(GREY))
    cv.text(k - 1, 13, "8", key)
    cv.text(k + 1, 13, "E", key)
    cv.text(k - 12, 14, "left", attr(GREY))
    cv.text(k - 6, 14, "4", key)
    cv.text(k - 4, 14, "S", key)
    cv.text(k + 3, 14, "6", key)
    cv.text(k + 5, 14, "D", key)
    cv.text(k + 8, 14, "right", attr(GREY))
    cv.text(k - 1, 15, "2", key)
    cv.text(k + 1, 15, "X", key)
    cv.text(k - 2, 16, "down", attr(GREY))
    cv.text(k, 14, "■", attr(GREEN))
    x = cv.text(6, 16, "Eat all the food ", lo)
    x = cv.text(x, 16, "<>", FOOD)
    cv.text(x, 16, " to clear a level.", lo)
    x = cv.text(6, 18, "Each food is worth ", lo)
    x = cv.text(x, 18, "5 points", hi)
    x = cv.text(x, 18, ", and a quick clear earns a ", lo)
    cv.text(x, 18, "time bonus", hi)
    cv.text(x + 10, 18, ".", lo)
    x = cv.text(6, 19, "Walls only stop you, but never bite your own tail ", lo)
    snake_strip(cv, x, 19, "SSS")
    cv.text(x + 6, 19, "!", lo)
    x = cv.text(6, 20, "Every level is ", lo)
    x = cv.text(x, 20, "faster", hi)
    x = cv.text(x, 20, " than the last.", lo)
    x = cv.text(53, 20, "ESC", key)
    cv.text(x, 20, " quits the game.", lo)
    # a strip of playfield under the box
    snake_strip(cv, 1, 23, "WWW    F      SSSSSSSSS        F     WWW")
    c = cv.center(24, "Press any key to start", attr(BWHITE, BLACK, True))
    for cc in (c - 3, c + 23):
        cv.text(cc, 24, "»" if cc < c else "«", attr(YELLOW))
    cv.cursor = (c + 22, 24)
    return cv


def game_over():
    cv = Canvas()
    # the game draws the score box over the top left corner
    cv.reserved += areas.reserved("Tazvik.GOv")
    cv.frame(2, 1, 33, 7, attr(LCYAN), double=True)
    cv.text(36, 2, "Ouch!", attr(YELLOW))
    cv.text(36, 3, "The snake has bitten its own tail.", attr(WHITE))
    x = cv.text(36, 5, "Walls only stop you - ", attr(WHITE))
    cv.text(x, 5, "the tail kills.", attr(LRED))
    cv.text(36, 6, "Better luck next time!", attr(LCYAN))
    red = [LRED, LRED, LRED, RED]
    w = banner_width("GAME")
    banner(cv, 4, 9, "GAME", red, MAGENTA, sx=2, sy=1)
    banner(cv, 80 - 7 - w, 14, "OVER", red, MAGENTA, sx=2, sy=1)
    # the crash as the game shows it: the head turned into its own body
    snake_strip(cv, 58, 8, "WWWWWWWWWW")
    snake_strip(cv, 58, 9, "W SSSSS  W")
    snake_strip(cv, 58, 10, "W S   S  W")
    snake_strip(cv, 58, 11, "WSOSSSS  W")
    snake_strip(cv, 58, 12, "WWWWWWWWWW")
    cv.text(6, 15, "<>", FOOD)
    cv.text(12, 14, "<>", FOOD)
    cv.text(16, 17, "<>", FOOD)
    for c in range(1, W + 1):
        cv.put(c, 20, SHADE1, attr(BLUE))
    cv.center(21, "The fifteen best games are kept in the Hall of Fame.",
              attr(WHITE))
    cv.center(22, "Will yours be one of them?", attr(LCYAN))
    for c in range(1, W + 1):
        cv.put(c, 23, SHADE1, attr(BLUE))
    cv.cursor = (1, 25)
    return cv


def wow():
    cv = Canvas()
    # the game writes the name prompt on row 24
    cv.reserved += areas.reserved("Tazvik.Wow")
    w = banner_width("WOW!")
    c0 = (W - w) // 2 + 1
    banner(cv, c0, 2, "WOW!", [YELLOW, YELLOW, YELLOW, BROWN, BROWN, BROWN,
                               BROWN, BROWN], RED)
    sparkle(cv, [(8, 2, "*", YELLOW), (14, 5, "*", LRED), (5, 8, "·", WHITE),
                 (20, 3, "·", LCYAN), (11, 10, "*", LMAGENTA),
                 (70, 2, "*", LGREEN), (75, 5, "*", LCYAN),
                 (64, 8, "·", YELLOW), (72, 9, "*", YELLOW),
                 (60, 3, "·", LMAGENTA), (3, 4, "·", LGREEN),
                 (77, 10, "·", WHITE), (25, 9, "·", LRED),
                 (56, 10, "·", LCYAN)])
    cv.center(11, "Congratulations!", attr(BWHITE))
    cv.center(12, "Your score has earned a place in the Tazvik Hall of Fame.",
              attr(LCYAN))
    trophy(cv, 27, 13, "TAZVIK")
    snake_strip(cv, 5, 17, "  SSSS")
    snake_strip(cv, 5, 18, "  S  S")
    snake_strip(cv, 5, 19, "SSS  SSF")
    snake_strip(cv, 59, 17, "F  SSS")
    snake_strip(cv, 59, 18, "   S")
    snake_strip(cv, 59, 19, "   SSSSS")
    x = cv.center(22, "Type your name below and press Enter.", attr(WHITE))
    cv.text(x + 31, 22, "Enter", attr(YELLOW))
    for c in range(1, W + 1):
        cv.put(c, 23, LOWER, attr(BLUE))
    cv.cursor = (1, 24)
    return cv


def fame():
    cv = Canvas()
    # the game lists scores (to column 9) and names (12-41) on rows 4-18
    cv.reserved += areas.reserved("Tazvik.Fam")
    for c in range(1, W + 1):
        cv.put(c, 1, LOWER, attr(BLUE))
    cv.fill(1, 2, 80, 2, 0x20, attr(YELLOW, BLUE))
    cv.text(1, 2, "▓▒░", attr(LBLUE, BLUE))
    cv.text(78, 2, "░▒▓", attr(LBLUE, BLUE))
    cv.center(2, "T A Z V I K   -   H A L L   O F   F A M E",
              attr(YELLOW, BLUE))
    cv.text(5, 3, "Score", attr(LCYAN))
    cv.text(12, 3, "Name", attr(LCYAN))
    cv.text(17, 3, "─" * 25, attr(BLUE))
    # a rule between the list and the art
    for r in range(3, 20):
        cv.text(43, r, "│", attr(BLUE))
    trophy(cv, 48, 4, "TOP 15")
    sparkle(cv, [(46, 4, "*", YELLOW), (77, 5, "*", YELLOW),
                 (47, 9, "·", LCYAN), (78, 12, "*", LMAGENTA),
                 (45, 14, "·", WHITE), (79, 3, "·", LGREEN)])
    snake_strip(cv, 46, 16, "  SSSSSSSSSS  F")
    snake_strip(cv, 46, 17, "  S        S")
    snake_strip(cv, 46, 18, "SSS        SSSS")
    for c in range(1, W + 1):
        cv.put(c, 20, UPPER, attr(BLUE))
    cv.center(22, "Think you can do better?  Call again and play!",
              attr(LCYAN))
    cv.center(24, "Press any key", attr(WHITE))
    cv.cursor = (1, 25)
    return cv


def league():
    cv = Canvas()
    # the game lists scores (to column 9), names (12-41) and BBSes (44-73)
    # on rows 4-18, the league and its season on row 20, and the last
    # season's champion on rows 21 and 22
    cv.reserved += areas.reserved("Tazvik.Lea")
    for c in range(1, W + 1):
        cv.put(c, 1, LOWER, attr(GREEN))
    cv.fill(1, 2, 80, 2, 0x20, attr(YELLOW, GREEN))
    cv.text(1, 2, "▓▒░", attr(LGREEN, GREEN))
    cv.text(78, 2, "░▒▓", attr(LGREEN, GREEN))
    cv.center(2, "T A Z V I K   -   L E A G U E   S T A N D I N G S",
              attr(BWHITE, GREEN))
    cv.text(5, 3, "Score", attr(LCYAN))
    cv.text(12, 3, "Name", attr(LCYAN))
    cv.text(17, 3, "─" * 25, attr(GREEN))
    cv.text(44, 3, "BBS", attr(LCYAN))
    cv.text(48, 3, "─" * 26, attr(GREEN))
    # a snake climbing the right edge past the food
    for r in range(4, 18):
        cv.text(77, r, "{}", SNAKE)
    cv.text(77, 18, "OO", SNAKE)
    cv.text(75, 5, "<>", FOOD)
    cv.text(79, 11, "<>", FOOD)
    cv.text(75, 16, "<>", FOOD)
    for c in range(1, W + 1):
        cv.put(c, 19, UPPER, attr(GREEN))
    cv.center(23, "One table for every BBS of the league.", attr(LCYAN))
    cv.center(24, "Press any key", attr(WHITE))
    cv.cursor = (1, 25)
    return cv


SCREENS = {"Tazvik.Ope": opening, "Tazvik.GOv": game_over,
           "Tazvik.Wow": wow, "Tazvik.Fam": fame, "Tazvik.Lea": league}


def main():
    for name, make in SCREENS.items():
        data = make().encode()
        with open(os.path.join(CONTENT, name), "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (name, len(data)))


if __name__ == "__main__":
    sys.exit(main())
