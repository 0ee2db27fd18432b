// The local mirror as a table: bytes in, cells, attribute and cursor out
// (tests/fixtures/mirror/streams.txt). Every stream is also fed split at
// each byte position and one byte at a time; the parse state carries
// over, so the result must not change.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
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

// Everything of the mirror that shows.
struct Snapshot {
  ConsoleCell cells[kConsoleRows][kConsoleColumns];
  int x = 0, y = 0;
  uint8_t attr = 0;
  bool midCode = false;
};

static Snapshot Take() {
  Snapshot s;
  for (int r = 1; r <= kConsoleRows; r++)
    for (int c = 1; c <= kConsoleColumns; c++) s.cells[r - 1][c - 1] = ConsoleCellAt(c, r);
  s.x = ConsoleWhereX();
  s.y = ConsoleWhereY();
  s.attr = ConsoleCurrentAttr();
  s.midCode = MirrorMidCode();
  return s;
}

// Empty when equal, else the first differences in words.
static std::string Differences(const Snapshot& want, const Snapshot& got) {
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
  if (want.midCode != got.midCode) out += want.midCode ? "a code should be pending\n" : "a code was left pending\n";
  return out;
}

// ================================================================ the case file

// Cells drawn from col,row on, one attribute, wrapping at column 80.
struct Span {
  int col;
  int row;
  std::string bytes;
  uint8_t attr;
};

struct MirrorCase {
  std::string name;
  int line = 0;  // where it starts in the file
  std::string in;
  int x0 = 10, y0 = 10;  // cursor before
  uint8_t attr0 = 0x07;
  int x1 = 0, y1 = 0;  // cursor after
  uint8_t attr1 = 0;
  bool hasTo = false;
  std::vector<Span> spans;  // what is drawn over the starting screen
  int cleared = -1;         // >= 0: the window was blanked in this attribute first
  bool pending = false;     // a code is left half read
};

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One byte of the notation at s[i], i moved past it; false when malformed.
static bool OneByte(const std::string& s, size_t& i, char& out) {
  if (s[i] != '\\') {
    out = s[i++];
    return true;
  }
  if (++i >= s.size()) return false;
  const char c = s[i++];
  switch (c) {
    case 'e': out = '\x1b'; return true;
    case 'r': out = '\r'; return true;
    case 'n': out = '\n'; return true;
    case '\\': case '{': out = c; return true;
    case 'x': {
      if (i + 2 > s.size() || HexDigit(s[i]) < 0 || HexDigit(s[i + 1]) < 0) return false;
      out = static_cast<char>(HexDigit(s[i]) * 16 + HexDigit(s[i + 1]));
      i += 2;
      return true;
    }
    default: return false;
  }
}

// The bytes a BYTES field stands for (see the file's head).
static bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '{') {
      char b;
      if (!OneByte(s, i, b)) return false;
      out += b;
      continue;
    }
    size_t star = s.find('*', i);
    if (star == std::string::npos) return false;
    const int count = atoi(s.substr(i + 1, star - i - 1).c_str());
    i = star + 1;
    char b;
    if (i >= s.size() || !OneByte(s, i, b) || i >= s.size() || s[i] != '}' || count <= 0) return false;
    i++;
    out.append(static_cast<size_t>(count), b);
  }
  return true;
}

// "COL,ROW ATTR" and what follows it.
static bool Place(const std::string& s, int& col, int& row, uint8_t& attr, std::string& rest) {
  unsigned a = 0;
  int used = 0;
  if (sscanf(s.c_str(), "%d,%d %2x%n", &col, &row, &a, &used) != 3) return false;
  attr = static_cast<uint8_t>(a);
  rest = s.substr(static_cast<size_t>(used));
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  return true;
}

static std::vector<MirrorCase> LoadCases() {
  const std::string path = std::string(TAZVIK_FIXTURES) + "/mirror/streams.txt";
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::vector<MirrorCase> cases;
  std::string text;
  int number = 0;
  auto bad = [&](const std::string& why) { ADD_FAILURE() << path << ":" << number << ": " << why << ": " << text; };
  while (std::getline(file, text)) {
    number++;
    if (text.empty() || text[0] == '#') continue;
    const size_t space = text.find(' ');
    const std::string key = text.substr(0, space);
    const std::string value = space == std::string::npos ? "" : text.substr(space + 1);
    if (key == "case") {
      cases.push_back(MirrorCase{});
      cases.back().name = value;
      cases.back().line = number;
      continue;
    }
    if (cases.empty()) {
      bad("before the first case");
      continue;
    }
    MirrorCase& c = cases.back();
    std::string rest;
    bool ok = true;
    if (key == "in") {
      ok = Unescape(value, c.in);
    } else if (key == "from") {
      ok = Place(value, c.x0, c.y0, c.attr0, rest) && rest.empty();
    } else if (key == "to") {
      ok = Place(value, c.x1, c.y1, c.attr1, rest) && rest.empty();
      c.hasTo = true;
    } else if (key == "draws") {
      Span span{};
      ok = Place(value, span.col, span.row, span.attr, rest) && Unescape(rest, span.bytes) && !span.bytes.empty();
      c.spans.push_back(span);
    } else if (key == "cleared") {
      unsigned a = 0;
      ok = sscanf(value.c_str(), "%2x", &a) == 1;
      c.cleared = static_cast<int>(a);
    } else if (key == "pending") {
      c.pending = true;
    } else {
      ok = false;
    }
    if (!ok) bad("cannot read");
  }
  for (const MirrorCase& c : cases) {
    if (c.in.empty() || !c.hasTo) ADD_FAILURE() << path << ":" << c.line << ": " << c.name << ": needs in and to";
  }
  return cases;
}

static const std::vector<MirrorCase>& Cases() {
  static const std::vector<MirrorCase> cases = LoadCases();
  return cases;
}

// ================================================================ running a case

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
  want.midCode = c.pending;
  return want;
}

// Written after a stream, this ends whatever code it left half read (a
// letter ends an escape sequence, four bytes any AVATAR code) and draws Q
// where ESC [ s saved the cursor, so a parse state that differs shows.
static const std::string kProbe = "ZZZZ\x1b[uQ";

TEST(Mirror, TableOfStreams) {
  ASSERT_FALSE(Cases().empty()) << "no cases read";
  for (const MirrorCase& c : Cases()) {
    StartScreen(c.x0, c.y0, c.attr0);
    Snapshot start = Take();
    Feed(c.in);
    EXPECT_EQ(Differences(Expected(c, start), Take()), "") << c.name << " (line " << c.line << ")";
  }
}

TEST(Mirror, EveryStreamSplitAnywhereGivesTheSameResult) {
  for (const MirrorCase& c : Cases()) {
    StartScreen(c.x0, c.y0, c.attr0);
    Feed(c.in);
    const Snapshot whole = Take();
    Feed(kProbe);
    const Snapshot wholeProbed = Take();
    auto check = [&](const std::string& how) {
      EXPECT_EQ(Differences(whole, Take()), "") << c.name << ", " << how;
      Feed(kProbe);
      EXPECT_EQ(Differences(wholeProbed, Take()), "") << c.name << ", " << how << ", then the probe";
    };
    for (size_t k = 0; k <= c.in.size(); k++) {
      StartScreen(c.x0, c.y0, c.attr0);
      Feed(c.in.substr(0, k));
      Feed(c.in.substr(k));
      check("split at " + std::to_string(k));
    }
    StartScreen(c.x0, c.y0, c.attr0);
    for (char b : c.in) Feed(std::string(1, b));
    check("byte by byte");
  }
}

TEST(Mirror, CodeSplitOverWritesTakesEffect) {
  StartScreen(1, 1, 0x07);
  Feed("\x1b[1");
  EXPECT_TRUE(MirrorMidCode());
  EXPECT_EQ(ConsoleWhereX(), 1);
  Feed("0;5H");
  EXPECT_EQ(ConsoleWhereX(), 5);
  EXPECT_EQ(ConsoleWhereY(), 10);
  EXPECT_FALSE(MirrorMidCode());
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
  EXPECT_TRUE(MirrorMidCode());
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
