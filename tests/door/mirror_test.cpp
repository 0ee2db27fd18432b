// The local mirror as a table: bytes in, cells, attribute and cursor out.
// Every stream is also fed split at each byte position and one byte at a
// time; the parse state carries over, so the result must not change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "door/mirror.h"
#include "tests/support/harness.h"

// A byte string from a literal, embedded NULs kept.
template <size_t N>
static std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}

static void Feed(const std::string& bytes) {
  ASSERT_LE(bytes.size(), 255u);
  MirrorWrite(Text(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size())));
}

// Everything the mirror can change.
struct Snapshot {
  ConsoleCell cells[kConsoleRows][kConsoleColumns];
  int x = 0, y = 0;
  uint8_t attr = 0;
  uint8_t state = 0;
  std::string esc;
  int savedX = 0, savedY = 0;
};

static Snapshot Take() {
  Snapshot s;
  for (int r = 1; r <= kConsoleRows; r++)
    for (int c = 1; c <= kConsoleColumns; c++) s.cells[r - 1][c - 1] = ConsoleCellAt(c, r);
  s.x = ConsoleWhereX();
  s.y = ConsoleWhereY();
  s.attr = ConsoleCurrentAttr();
  s.state = MirrorState;
  s.esc.assign(reinterpret_cast<const char*>(EscBuffer.ch), EscBuffer.len);
  s.savedX = SavedCursor.column;
  s.savedY = SavedCursor.row;
  return s;
}

// Empty when equal, else the first differences in words.
static std::string Differences(const Snapshot& want, const Snapshot& got, bool parseState) {
  std::string out;
  int shown = 0;
  char line[160];
  for (int r = 0; r < kConsoleRows; r++) {
    for (int c = 0; c < kConsoleColumns; c++) {
      const ConsoleCell& a = want.cells[r][c];
      const ConsoleCell& b = got.cells[r][c];
      if (a.ch == b.ch && a.attr == b.attr) continue;
      if (shown++ < 6) {
        snprintf(line, sizeof line, "cell %d,%d: want %02X/%02X got %02X/%02X\n", c + 1, r + 1, a.ch, a.attr, b.ch,
                 b.attr);
        out += line;
      }
    }
  }
  if (shown > 6) out += std::to_string(shown - 6) + " more cells differ\n";
  if (want.x != got.x || want.y != got.y) {
    snprintf(line, sizeof line, "cursor: want %d,%d got %d,%d\n", want.x, want.y, got.x, got.y);
    out += line;
  }
  if (want.attr != got.attr) {
    snprintf(line, sizeof line, "attribute: want %02X got %02X\n", want.attr, got.attr);
    out += line;
  }
  if (want.state != got.state) out += "MirrorState: want " + std::to_string(want.state) + " got " + std::to_string(got.state) + "\n";
  if (parseState) {
    if (want.esc != got.esc) out += "EscBuffer differs\n";
    if (want.savedX != got.savedX || want.savedY != got.savedY) out += "SavedCursor differs\n";
  }
  return out;
}

// Cells drawn from col,row on, one attribute, wrapping at column 80.
struct Span {
  int col;
  int row;
  std::string bytes;
  uint8_t attr;
};

struct MirrorCase {
  const char* name;
  std::string in;
  int x0, y0;  // cursor before
  uint8_t attr0;
  int x1, y1;  // cursor after
  uint8_t attr1;
  std::vector<Span> spans;  // what is drawn over the starting screen
  int cleared = -1;         // >= 0: the window was blanked in this attribute first
  uint8_t state = 0;        // MirrorState after
};

// A screen of dots (the bottom-right cell stays blank, writing it would
// scroll), so that drawing, clearing and erasing all show.
static void StartScreen(int x, int y, uint8_t attr) {
  ResetAll();
  std::string dots(kConsoleColumns, '.');
  for (int r = 1; r <= kConsoleRows; r++) {
    ConsoleGoto(1, r);
    int n = r < kConsoleRows ? kConsoleColumns : kConsoleColumns - 1;
    ConsoleWrite(reinterpret_cast<const uint8_t*>(dots.data()), static_cast<size_t>(n));
  }
  ConsoleGoto(x, y);
  ConsoleSetAttr(attr);
}

static Snapshot Expected(const MirrorCase& c, const Snapshot& start) {
  Snapshot want = start;
  if (c.cleared >= 0)
    for (auto& row : want.cells)
      for (ConsoleCell& cell : row) cell = {' ', static_cast<uint8_t>(c.cleared)};
  for (const Span& s : c.spans) {
    int col = s.col, row = s.row;
    for (char ch : s.bytes) {
      want.cells[row - 1][col - 1] = {static_cast<uint8_t>(ch), s.attr};
      if (++col > kConsoleColumns) {
        col = 1;
        row++;
      }
    }
  }
  want.x = c.x1;
  want.y = c.y1;
  want.attr = c.attr1;
  want.state = c.state;
  return want;
}

static const std::string kZeros47(47, '0');
static const std::string kDigits49 = std::string(40, '1') + "123456789";
static const std::string kDigits60 = kDigits49 + "98765432109";

static std::vector<MirrorCase> Cases() {
  const std::string esc = "\x1b";
  return {
      // ------------------------------------------------------------ text
      {"plain run", "Hello", 10, 10, 0x07, 15, 10, 0x07, {{10, 10, "Hello", 0x07}}},
      {"high bytes and DEL are glyphs", B("\xDB\x7F\xB0\x9B"), 10, 10, 0x1E, 14, 10, 0x1E,
       {{10, 10, B("\xDB\x7F\xB0\x9B"), 0x1E}}},
      {"CR LF BS act in the console", B("ab\r\ncd\x08X"), 10, 10, 0x07, 3, 11, 0x07,
       {{10, 10, "ab", 0x07}, {1, 11, "cX", 0x07}}},
      {"muted bell is a blank cell", B("A\x07" "B"), 10, 10, 0x07, 13, 10, 0x07, {{10, 10, B("A\0B"), 0x07}}},
      {"muted bell deep in a long run", std::string(40, 'a') + B("\x07" "b"), 1, 2, 0x07, 43, 2, 0x07,
       {{1, 2, std::string(40, 'a') + B("\0b"), 0x07}}},
      {"other control bytes are glyphs", B("\x00\x01\x09\x0B\x1F"), 10, 10, 0x07, 15, 10, 0x07,
       {{10, 10, B("\x00\x01\x09\x0B\x1F"), 0x07}}},
      {"text wraps at column 80", "abc", 79, 3, 0x07, 2, 4, 0x07, {{79, 3, "abc", 0x07}}},
      // ------------------------------------------------------------ ANSI cursor position
      {"ESC[H homes", esc + "[H", 10, 10, 0x07, 1, 1, 0x07, {}},
      {"ESC[5;H row 5 column 1", esc + "[5;H", 10, 10, 0x07, 1, 5, 0x07, {}},
      {"ESC[;5H row 0 stays", esc + "[;5H", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[0;0H stays", esc + "[0;0H", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[12;34H", esc + "[12;34H", 10, 10, 0x07, 34, 12, 0x07, {}},
      {"ESC[12;34f", esc + "[12;34f", 10, 10, 0x07, 34, 12, 0x07, {}},
      {"ESC[10;5H split as ESC[1 + 0;5H", esc + "[10;5HZ", 1, 1, 0x07, 6, 10, 0x07, {{5, 10, "Z", 0x07}}},
      {"ESC[26;1H outside stays", esc + "[26;1H", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[1;81H outside stays", esc + "[1;81H", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"row taken by its low 8 bits", esc + "[266;3H", 1, 1, 0x07, 3, 10, 0x07, {}},
      {"hexadecimal parameters", esc + "[$10;$14H", 1, 1, 0x07, 20, 16, 0x07, {}},
      // (A hex letter would end the sequence: only digits reach a field.)
      {"hex zeros before eight digits still fit 32 bits", esc + "[$00000000010;$000000000014H", 1, 1, 0x07, 20, 16, 0x07, {}},
      {"hex with sign and zeros", esc + "[-$0000000000002A", 10, 10, 0x07, 10, 12, 0x07, {}},
      {"hex beyond 32 bits counts 0 whatever the zeros", esc + "[$00100000000A", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"hex zeros alone are 0", esc + "[$0000000000;5H", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"leading blanks and plus sign", esc + "[  5;+7H", 1, 1, 0x07, 7, 5, 0x07, {}},
      {"trailing blank makes the field 0", esc + "[5 ;7H", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"fields past the tenth leave the ten alone", esc + "[5;6;1;1;1;1;1;1;1;1;9H", 1, 1, 0x07, 6, 5, 0x07, {}},
      // ------------------------------------------------------------ ANSI cursor moves
      {"ESC[A up one", esc + "[A", 10, 10, 0x07, 10, 9, 0x07, {}},
      {"ESC[0A does not move", esc + "[0A", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[30A stops at row 1", esc + "[30A", 10, 10, 0x07, 10, 1, 0x07, {}},
      {"ESC[-2A moves down", esc + "[-2A", 10, 10, 0x07, 10, 12, 0x07, {}},
      {"ESC[-20A past the bottom stays", esc + "[-20A", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[65537A is up one (16 bits)", esc + "[65537A", 10, 10, 0x07, 10, 9, 0x07, {}},
      {"ESC[-250A lands on row 260 & 255", esc + "[-250A", 10, 10, 0x07, 10, 4, 0x07, {}},
      {"ESC[-32768A wraps below 1 and clamps", esc + "[-32768A", 10, 10, 0x07, 10, 1, 0x07, {}},
      {"too large for 32 bits counts 0", esc + "[99999999999A", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ten digits past 32 bits count 0, not their low bits", esc + "[4294967297A", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"nine digits keep their low 16 bits", esc + "[000065537A", 10, 10, 0x07, 10, 9, 0x07, {}},
      {"two digits and a blank make the field 0", esc + "[12 ;7H", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[B down one", esc + "[B", 10, 10, 0x07, 10, 11, 0x07, {}},
      {"ESC[99B stops at row 25", esc + "[99B", 10, 10, 0x07, 10, 25, 0x07, {}},
      {"ESC[C right one", esc + "[C", 10, 10, 0x07, 11, 10, 0x07, {}},
      {"ESC[99C stops at column 80", esc + "[99C", 10, 10, 0x07, 80, 10, 0x07, {}},
      {"ESC[D left one", esc + "[D", 10, 10, 0x07, 9, 10, 0x07, {}},
      {"ESC[99D stops at column 1", esc + "[99D", 10, 10, 0x07, 1, 10, 0x07, {}},
      {"ESC[-5D moves right", esc + "[-5D", 10, 10, 0x07, 15, 10, 0x07, {}},
      // ------------------------------------------------------------ ANSI colours
      {"ESC[m unchanged", esc + "[m", 10, 10, 0x1E, 10, 10, 0x1E, {}},
      {"ESC[0m 9F to 17", esc + "[0m", 10, 10, 0x9F, 10, 10, 0x17, {}},
      {"ESC[1;8m 07 to 08", esc + "[1;8m", 10, 10, 0x07, 10, 10, 0x08, {}},
      {"ESC[7m 1E to 69", esc + "[7m", 10, 10, 0x1E, 10, 10, 0x69, {}},
      {"ESC[0;37;47m gives 77", esc + "[0;37;47m", 10, 10, 0x9F, 10, 10, 0x77, {}},
      {"ESC[5m blink", esc + "[5m", 10, 10, 0x07, 10, 10, 0x87, {}},
      {"ESC[31;44m keeps the flags", esc + "[31;44m", 10, 10, 0x8F, 10, 10, 0x9C, {}},
      {"ESC[39;49m ignored", esc + "[39;49;2m", 10, 10, 0x1E, 10, 10, 0x1E, {}},
      {"ESC[;1m empty field is 0", esc + "[;1m", 10, 10, 0x9F, 10, 10, 0x1F, {}},
      {"ESC[8;1;5m", esc + "[8;1;5m", 10, 10, 0x1E, 10, 10, 0x88, {}},
      {"ESC[7;7m swaps back", esc + "[7;7m", 10, 10, 0x1E, 10, 10, 0x1E, {}},
      {"colour after the tenth field ignored", esc + "[0;0;0;0;0;0;0;0;0;31;44m", 10, 10, 0x07, 10, 10, 0x04, {}},
      {"text takes the new colour", esc + "[0;36;41;1mX", 10, 10, 0x07, 11, 10, 0x4B, {{10, 10, "X", 0x4B}}},
      // ------------------------------------------------------------ ANSI erasing
      {"ESC[J does nothing", esc + "[J", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[1J does nothing", esc + "[1J", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[2J clears in the current attribute and homes", esc + "[2J", 10, 10, 0x1E, 1, 1, 0x1E, {}, 0x1E},
      {"ESC[K erases to column 80", esc + "[5K", 75, 3, 0x21, 75, 3, 0x21, {{75, 3, "      ", 0x21}}},
      // ------------------------------------------------------------ ANSI oddities
      {"ESC[6n is drawn", esc + "[6n", 10, 10, 0x07, 14, 10, 0x07, {{10, 10, B("\x1b[6n"), 0x07}}},
      {"ESC[?7h swallowed", esc + "[?7h" + esc + "[?25l" + esc + "[=1p", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[5! is drawn", esc + "[5!", 10, 10, 0x07, 14, 10, 0x07, {{10, 10, B("\x1b[5!"), 0x07}}},
      {"ESC[2Z unknown final is drawn", esc + "[2Z", 10, 10, 0x07, 14, 10, 0x07, {{10, 10, B("\x1b[2Z"), 0x07}}},
      {"ESC(B is drawn when the letter comes", esc + "(B", 10, 10, 0x07, 13, 10, 0x07, {{10, 10, B("\x1b(B"), 0x07}}},
      {"ESC x is drawn", esc + "x", 10, 10, 0x07, 12, 10, 0x07, {{10, 10, B("\x1bx"), 0x07}}},
      {"a second ESC is data", esc + "[1" + esc + "[2J", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"SYN and CR are data in a sequence", esc + "[2" + B("\x16\r") + "C", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[u before ESC[s stays", esc + "[u", 10, 10, 0x07, 10, 10, 0x07, {}},
      {"ESC[s then ESC[u", esc + "[s" + esc + "[1;1HAB" + esc + "[u", 7, 9, 0x07, 7, 9, 0x07, {{1, 1, "AB", 0x07}}},
      {"48 parameter bytes still run", esc + "[" + kZeros47 + "5H", 10, 10, 0x07, 1, 5, 0x07, {}},
      {"49 digits: the final is lost", esc + "[" + kDigits49 + "H", 10, 10, 0x07, 61, 10, 0x07,
       {{10, 10, esc + "[" + kDigits49, 0x07}}},
      {"60 digits: 49 shown, rest lost", esc + "[" + kDigits60 + "HZ", 10, 10, 0x07, 62, 10, 0x07,
       {{10, 10, esc + "[" + kDigits49 + "Z", 0x07}}},
      // ------------------------------------------------------------ AVATAR
      {"SYN 01 sets all eight bits", B("\x16\x01\x9F" "X"), 10, 10, 0x07, 11, 10, 0x9F, {{10, 10, "X", 0x9F}}},
      {"SYN 01 00", B("\x16\x01\x00"), 10, 10, 0x07, 10, 10, 0x00, {}},
      {"SYN 02 blink on", B("\x16\x02"), 10, 10, 0x1E, 10, 10, 0x9E, {}},
      {"SYN 03 up", B("\x16\x03"), 10, 10, 0x07, 10, 9, 0x07, {}},
      {"SYN 03 at row 1 stays", B("\x16\x03"), 10, 1, 0x07, 10, 1, 0x07, {}},
      {"SYN 04 down", B("\x16\x04"), 10, 10, 0x07, 10, 11, 0x07, {}},
      {"SYN 04 at row 25 stays", B("\x16\x04"), 10, 25, 0x07, 10, 25, 0x07, {}},
      {"SYN 06 right", B("\x16\x06"), 10, 10, 0x07, 11, 10, 0x07, {}},
      {"SYN 06 at column 80 stays", B("\x16\x06"), 80, 10, 0x07, 80, 10, 0x07, {}},
      {"SYN 05 03 two left", B("\x16\x05\x03"), 10, 10, 0x07, 8, 10, 0x07, {}},
      {"SYN 05 01 stays", B("\x16\x05\x01"), 10, 10, 0x07, 10, 10, 0x07, {}},
      {"SYN 05 00 one right", B("\x16\x05\x00"), 10, 10, 0x07, 11, 10, 0x07, {}},
      {"SYN 05 00 at column 80 stays", B("\x16\x05\x00"), 80, 10, 0x07, 80, 10, 0x07, {}},
      {"SYN 05 20 stops at column 1", B("\x16\x05\x20"), 10, 10, 0x07, 1, 10, 0x07, {}},
      {"SYN 07 clears to end of line", B("\x16\x07"), 77, 2, 0x4E, 77, 2, 0x4E, {{77, 2, "    ", 0x4E}}},
      {"SYN 08 row first", B("\x16\x08\x05\x07"), 10, 10, 0x07, 7, 5, 0x07, {}},
      {"SYN 08 outside stays", B("\x16\x08\x00\x07"), 10, 10, 0x07, 10, 10, 0x07, {}},
      {"SYN FF cyan then clear", B("\x16\x0C"), 10, 10, 0x1E, 1, 1, 0x03, {}, 0x03},
      {"SYN 09 and three bytes drawn", B("\x16\x09" "x\x1b\x16" "Z"), 10, 10, 0x07, 16, 10, 0x07,
       {{10, 10, B("\x16\x09" "x\x1b\x16" "Z"), 0x07}}},
      {"SYN SYN is an unknown code", B("\x16\x16\x01\x1E" "AB"), 10, 10, 0x07, 16, 10, 0x07,
       {{10, 10, B("\x16\x16\x01\x1E" "AB"), 0x07}}},
      // ------------------------------------------------------------ repeat, literal, FF
      {"EM count 0 draws nothing", B("\x19x\x00" "Z"), 10, 10, 0x07, 11, 10, 0x07, {{10, 10, "Z", 0x07}}},
      {"EM hyphen 10", B("\x19-\x0A"), 10, 10, 0x07, 20, 10, 0x07, {{10, 10, "----------", 0x07}}},
      {"EM ESC 3 is not interpreted", B("\x19\x1b\x03[2J"), 10, 10, 0x07, 16, 10, 0x07,
       {{10, 10, B("\x1b\x1b\x1b[2J"), 0x07}}},
      {"EM BEL 2 muted", B("\x19\x07\x02"), 10, 10, 0x07, 12, 10, 0x07, {{10, 10, B("\0\0"), 0x07}}},
      {"EM A 255 wraps", B("\x19" "A\xFF"), 1, 1, 0x07, 16, 4, 0x07, {{1, 1, std::string(255, 'A'), 0x07}}},
      {"EM CR goes to column 1", B("\x19\r\x01"), 10, 10, 0x07, 1, 10, 0x07, {}},
      {"DLE ESC starts no sequence", B("\x10\x1b[2J"), 10, 10, 0x07, 14, 10, 0x07, {{10, 10, B("\x1b[2J"), 0x07}}},
      {"DLE 9B draws 1B", B("\x10\x9B"), 10, 10, 0x07, 11, 10, 0x07, {{10, 10, B("\x1b"), 0x07}}},
      {"DLE C1 draws A", B("\x10\xC1"), 10, 10, 0x07, 11, 10, 0x07, {{10, 10, "A", 0x07}}},
      {"DLE 87 is a muted bell", B("\x10\x87"), 10, 10, 0x07, 11, 10, 0x07, {{10, 10, B("\0"), 0x07}}},
      {"DLE DLE draws DLE", B("\x10\x10"), 10, 10, 0x07, 11, 10, 0x07, {{10, 10, B("\x10"), 0x07}}},
      {"DLE SYN draws SYN", B("\x10\x16\x01"), 10, 10, 0x07, 12, 10, 0x07, {{10, 10, B("\x16\x01"), 0x07}}},
      {"FF clears in the current attribute", B("\x0C"), 10, 10, 0x1E, 1, 1, 0x1E, {}, 0x1E},
      {"FF then text", B("\x0C" "ok"), 10, 10, 0x2F, 3, 1, 0x2F, {{1, 1, "ok", 0x2F}}, 0x2F},
      // ------------------------------------------------------------ unfinished codes wait
      {"ESC[1 waits", esc + "[1", 10, 10, 0x07, 10, 10, 0x07, {}, -1, 2},
      {"SYN 08 05 waits", B("\x16\x08\x05"), 10, 10, 0x07, 10, 10, 0x07, {}, -1, 1},
      {"SYN 09 a b waits", B("\x16\x09" "ab"), 10, 10, 0x07, 10, 10, 0x07, {}, -1, 1},
      {"EM A waits", B("\x19" "A"), 10, 10, 0x07, 10, 10, 0x07, {}, -1, 4},
      {"DLE waits", B("\x10"), 10, 10, 0x07, 10, 10, 0x07, {}, -1, 3},
  };
}

TEST(Mirror, TableOfStreams) {
  for (const MirrorCase& c : Cases()) {
    StartScreen(c.x0, c.y0, c.attr0);
    Snapshot start = Take();
    Feed(c.in);
    std::string diff = Differences(Expected(c, start), Take(), false);
    EXPECT_EQ(diff, "") << c.name;
  }
}

TEST(Mirror, EveryStreamSplitAnywhereGivesTheSameResult) {
  for (const MirrorCase& c : Cases()) {
    StartScreen(c.x0, c.y0, c.attr0);
    Feed(c.in);
    const Snapshot whole = Take();
    for (size_t k = 0; k <= c.in.size(); k++) {
      StartScreen(c.x0, c.y0, c.attr0);
      Feed(c.in.substr(0, k));
      Feed(c.in.substr(k));
      std::string diff = Differences(whole, Take(), true);
      EXPECT_EQ(diff, "") << c.name << ", split at " << k;
    }
    StartScreen(c.x0, c.y0, c.attr0);
    for (char b : c.in) Feed(std::string(1, b));
    EXPECT_EQ(Differences(whole, Take(), true), "") << c.name << ", byte by byte";
  }
}

TEST(Mirror, CodeSplitOverWritesTakesEffect) {
  StartScreen(1, 1, 0x07);
  Feed("\x1b[1");
  EXPECT_EQ(MirrorState, 2);
  EXPECT_EQ(ConsoleWhereX(), 1);
  Feed("0;5H");
  EXPECT_EQ(ConsoleWhereX(), 5);
  EXPECT_EQ(ConsoleWhereY(), 10);
  EXPECT_EQ(MirrorState, 0);
  // Three writes, one of them empty, the parameter bytes cut in the middle.
  Feed("\x16\x08");
  Feed("");
  Feed(B("\x03\x04" "Q"));
  EXPECT_EQ(ConsoleCellAt(4, 3).ch, 'Q');
  EXPECT_EQ(ConsoleWhereX(), 5);
}

TEST(Mirror, ClearingLeavesTheParseStateAlone) {
  StartScreen(1, 1, 0x07);
  Feed("\x1b[s");
  Feed(B("\x0C\x1b[3;"));
  EXPECT_EQ(MirrorState, 2);
  Feed(B("\x0C"));  // data inside the sequence, not a clear
  Feed("4H");
  EXPECT_EQ(ConsoleWhereX(), 1);  // "3;\x0C4" does not convert: column 0 stays
  Feed("\x1b[3;4H\x1b[u");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
}

TEST(Mirror, GlyphInTheBottomRightCellScrolls) {
  StartScreen(79, 25, 0x1E);
  Feed("XY");
  EXPECT_EQ(ConsoleCellAt(79, 24).ch, 'X');
  EXPECT_EQ(ConsoleCellAt(80, 24).ch, 'Y');
  EXPECT_EQ(ConsoleCellAt(80, 25).ch, ' ');
  EXPECT_EQ(ConsoleCellAt(80, 25).attr, 0x1E);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 25);
}
