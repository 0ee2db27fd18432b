// The console model: teletype writing, wrapping, scrolling, clearing and
// cursor placement.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "tests/support/harness.h"

// Drives the console model through its public calls and checks the cursor, cells and scroll count
// it reports back. The tests share one global console, so each calls ResetAll for a blank window
// in attribute 7 with the cursor home; cells that still hold attribute 7 afterwards count as
// untouched. Coordinates are 1-based, column before row. Write passes bytes with an explicit
// length, so a NUL reaches the console like any other byte.
static void Write(const std::string& bytes) {
  ConsoleWrite(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The last row gets one glyph fewer: an 80th glyph there would wrap at once and scroll the window.
// Its column 80 therefore keeps its earlier content.
static void FillRow(int row, char ch) {
  ConsoleGoto(1, row);
  Write(std::string(row == kConsoleRows ? kConsoleColumns - 1 : kConsoleColumns, ch));
}

// One run from a start position: the bytes to write, the cursor expected afterwards and,
// optionally, one cell to check.
struct TeletypeCase {
  const char* name;
  int startX, startY;
  std::string bytes;
  int endX, endY;
  int cellX, cellY;  // a cell the bytes drew (0: none)
  uint8_t cellCh;
};

TEST(ConsoleModel, TeletypeMovesTheCursorAndDrawsGlyphs) {
  const TeletypeCase cases[] = {
      {"glyphs advance", 1, 1, "abc", 4, 1, 3, 1, 'c'},
      {"wrap past column 80", 79, 1, "abc", 2, 2, 1, 2, 'c'},
      {"column 80 wraps at once", 80, 3, "x", 1, 4, 80, 3, 'x'},
      {"BS one left", 5, 3, "\b", 4, 3, 0, 0, 0},
      {"BS from column 1 to 80 of the same row", 1, 3, "\b", 80, 3, 0, 0, 0},
      {"BS on row 1 column 1 stays on row 1", 1, 1, "\b\b", 79, 1, 0, 0, 0},
      {"BEL silent", 5, 3, "\a", 5, 3, 0, 0, 0},
      {"CR to column 1", 40, 3, "\r", 1, 3, 0, 0, 0},
      {"LF keeps the column", 40, 3, "\n", 40, 4, 0, 0, 0},
      {"CR LF", 40, 3, "\r\n", 1, 4, 0, 0, 0},
      {"NUL is a blank cell that advances", 1, 1, std::string("\0", 1), 2, 1, 1, 1, 0x00},
      {"ESC is a glyph", 1, 1, "\x1b", 2, 1, 1, 1, 0x1B},
      {"TAB is a glyph", 1, 1, "\t", 2, 1, 1, 1, 0x09},
      {"FF is a glyph", 1, 1, "\f", 2, 1, 1, 1, 0x0C},
      {"smiley control byte", 7, 7, "\x01", 8, 7, 7, 7, 0x01},
      {"DEL is a glyph", 7, 7, "\x7f", 8, 7, 7, 7, 0x7F},
      {"high byte", 7, 7, "\xdb", 8, 7, 7, 7, 0xDB},
  };
  for (const TeletypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    // Differs from the reset attribute 7, so even a drawn blank or NUL leaves a trace that the
    // moves-only check finds.
    ConsoleSetAttr(0x1E);
    ConsoleGoto(c.startX, c.startY);
    Write(c.bytes);
    EXPECT_EQ(ConsoleWhereX(), c.endX);
    EXPECT_EQ(ConsoleWhereY(), c.endY);
    if (c.cellX > 0) {
      EXPECT_EQ(ConsoleCellAt(c.cellX, c.cellY).ch, c.cellCh);
      EXPECT_EQ(ConsoleCellAt(c.cellX, c.cellY).attr, 0x1E);
    } else {
      // Moves only: nothing was drawn anywhere.
      for (int y = 1; y <= kConsoleRows; y++)
        for (int x = 1; x <= kConsoleColumns; x++) ASSERT_EQ(ConsoleCellAt(x, y).attr, 7) << x << "," << y;
    }
  }
}

// Two BELs over "ab" would overwrite both letters if either were drawn as a glyph.
TEST(ConsoleModel, BelDrawsNothingOverTheCell) {
  ResetAll();
  Write("ab");
  ConsoleGoto(1, 1);
  Write("\a\a");
  EXPECT_EQ(ConsoleCellAt(1, 1).ch, 'a');
  EXPECT_EQ(ConsoleCellAt(2, 1).ch, 'b');
}

TEST(ConsoleModel, LineFeedOnTheLastRowScrollsInABlankRowInTheCurrentAttribute) {
  ResetAll();
  for (int row = 1; row <= kConsoleRows; row++) FillRow(row, static_cast<char>('A' + row - 1));
  // Taken after the filling, so only the line feed below is counted.
  uint32_t before = ConsoleScrolls();
  ConsoleSetAttr(0x4F);
  ConsoleGoto(17, 25);
  Write("\n");
  EXPECT_EQ(ConsoleScrolls(), before + 1);
  EXPECT_EQ(ConsoleWhereX(), 17);
  EXPECT_EQ(ConsoleWhereY(), 25);
  EXPECT_EQ(ConsoleCellAt(1, 1).ch, 'B');
  // Row 24 held 'X' and moved up to row 23. Column 80 can be checked here because only row 25 was
  // filled short.
  EXPECT_EQ(ConsoleCellAt(80, 23).ch, 'X');
  EXPECT_EQ(ConsoleCellAt(1, 24).ch, 'Y');
  for (int x = 1; x <= kConsoleColumns; x++) {
    EXPECT_EQ(ConsoleCellAt(x, 25).ch, ' ');
    EXPECT_EQ(ConsoleCellAt(x, 25).attr, 0x4F);
  }
}

TEST(ConsoleModel, AGlyphInTheBottomRightCellScrollsAtOnce) {
  ResetAll();
  FillRow(25, '=');
  ConsoleSetAttr(0x17);
  ConsoleGoto(80, 25);
  Write("*");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 25);
  // The star was drawn on row 25 before the scroll, so it is now found on row 24, after the 79 '='
  // that moved with it.
  EXPECT_EQ(ConsoleCellAt(80, 24).ch, '*');
  EXPECT_EQ(ConsoleCellAt(80, 24).attr, 0x17);
  EXPECT_EQ(ConsoleCellAt(1, 24).ch, '=');
  EXPECT_EQ(ConsoleCellAt(80, 25).ch, ' ');
  EXPECT_EQ(ConsoleCellAt(80, 25).attr, 0x17);
}

TEST(ConsoleModel, LongTextWrapsAndScrollsRowByRow) {
  ResetAll();
  ConsoleGoto(1, 24);
  // Two and a half rows from row 24: one scroll, then half a row more.
  std::string text;
  for (int i = 0; i < 200; i++) text += static_cast<char>('a' + i % 26);
  uint32_t before = ConsoleScrolls();
  Write(text);
  // Glyphs 1 to 80 fill row 24 and 81 to 160 fill row 25; the 160th scrolls. The last 40 go on the
  // new row 25, leaving the cursor in column 41.
  EXPECT_EQ(ConsoleScrolls(), before + 1);
  EXPECT_EQ(ConsoleWhereX(), 41);
  EXPECT_EQ(ConsoleWhereY(), 25);
  EXPECT_EQ(ConsoleCellAt(1, 23).ch, 'a');
  // Index 80 starts the second row: 80 % 26 is 2, so 'c'. The last glyph, index 199, gives 17, so
  // 'r'.
  EXPECT_EQ(ConsoleCellAt(1, 24).ch, static_cast<uint8_t>('a' + 80 % 26));
  EXPECT_EQ(ConsoleCellAt(40, 25).ch, static_cast<uint8_t>('a' + 199 % 26));
  EXPECT_EQ(ConsoleCellAt(41, 25).ch, ' ');
}

TEST(ConsoleModel, ClearBlanksTheWindowInTheCurrentAttributeAndHomes) {
  ResetAll();
  for (int row = 1; row <= kConsoleRows; row++) FillRow(row, '#');
  ConsoleSetAttr(0x30);
  ConsoleGoto(50, 20);
  ConsoleClear();
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  for (int y = 1; y <= kConsoleRows; y++) {
    for (int x = 1; x <= kConsoleColumns; x++) {
      ASSERT_EQ(ConsoleCellAt(x, y).ch, ' ') << x << "," << y;
      ASSERT_EQ(ConsoleCellAt(x, y).attr, 0x30) << x << "," << y;
    }
  }
}

TEST(ConsoleModel, ClearEolBlanksFromTheCursorAndKeepsIt) {
  ResetAll();
  FillRow(5, '#');
  FillRow(6, '#');
  ConsoleSetAttr(0x2A);
  ConsoleGoto(30, 5);
  ConsoleClearEol();
  EXPECT_EQ(ConsoleWhereX(), 30);
  EXPECT_EQ(ConsoleWhereY(), 5);
  EXPECT_EQ(ConsoleCellAt(29, 5).ch, '#');
  // The row was filled before the attribute changed, so cells left of the cursor still hold 7.
  EXPECT_EQ(ConsoleCellAt(29, 5).attr, 7);
  for (int x = 30; x <= kConsoleColumns; x++) {
    EXPECT_EQ(ConsoleCellAt(x, 5).ch, ' ');
    EXPECT_EQ(ConsoleCellAt(x, 5).attr, 0x2A);
  }
  // Clearing must stop at the end of its own row.
  EXPECT_EQ(ConsoleCellAt(1, 6).ch, '#');
}

TEST(ConsoleModel, GotoOutsideTheWindowLeavesTheCursor) {
  // A pair with one valid coordinate, such as 200,12, must be ignored whole: neither clamped nor
  // half applied.
  const int outside[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-1, -1}, {0, 0}, {200, 12}, {12, 256}};
  for (const auto& p : outside) {
    ResetAll();
    ConsoleGoto(12, 7);
    ConsoleGoto(p[0], p[1]);
    EXPECT_EQ(ConsoleWhereX(), 12) << p[0] << "," << p[1];
    EXPECT_EQ(ConsoleWhereY(), 7) << p[0] << "," << p[1];
  }
  const int corners[][2] = {{1, 1}, {80, 1}, {1, 25}, {80, 25}};
  for (const auto& p : corners) {
    ConsoleGoto(p[0], p[1]);
    EXPECT_EQ(ConsoleWhereX(), p[0]);
    EXPECT_EQ(ConsoleWhereY(), p[1]);
  }
}

TEST(ConsoleModel, ResetGivesAttributeSevenBlankWindowAndHome) {
  ConsoleSetAttr(0x5C);
  Write("stuff");
  ResetAll();
  EXPECT_EQ(ConsoleCurrentAttr(), 7);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  EXPECT_EQ(ConsoleCellAt(1, 1).ch, ' ');
  EXPECT_EQ(ConsoleCellAt(1, 1).attr, 7);
  EXPECT_FALSE(ConsoleShowing());
}

TEST(ConsoleModel, StdLineGoesIntoTheModelAsALine) {
  ResetAll();
  ConsoleGoto(5, 3);
  ConsoleStdLine("Tazvik <handle>");
  // Four blanks precede the text because it starts at the cursor's column 5; 4 + 15 characters
  // make the 19 compared.
  EXPECT_EQ(ConsoleRowText(3).substr(0, 19), "    Tazvik <handle>");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 4);
}
