// The playfield: level files read into the Board under the line rules, and
// the exact bytes that draw it.
#include <sys/socket.h>
#include <unistd.h>
#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/door.h"
#include "game/board.h"
#include "tests/support/harness.h"

namespace {

const std::string kField = Esc("[0;36;40;1m");  // 11
const std::string kFood = Esc("[0;31;40;1m");   // 12
const std::string kEol = Esc("[K");
const std::string kClear = Esc("[0;36;40;1m") + Esc("[2J");
const std::string kBlocks = "\xDB\xDB";

std::string Go(int x, int y) { return Esc("[" + std::to_string(y) + ";" + std::to_string(x) + "H"); }


BoardRow RowOf(const std::string& cells) {
  return BoardRow(reinterpret_cast<const uint8_t*>(cells.data()), static_cast<int>(cells.size()));
}

// Every row full of a marker, to see whether a load touched the board.
void ScribbleBoard() {
  for (int r = 1; r <= kBoardRows; r++) {
    BoardSetRowForTest(r, BoardRow(std::string(17, '?').c_str()));
  }
}

// Row r's length and all 40 cell bytes: the line's cells, NUL after them.
void ExpectRow(int r, const std::string& cells) {
  const BoardRow& row = BoardRowAt(r);
  ASSERT_EQ(row.len, cells.size()) << "row " << r;
  std::string all(reinterpret_cast<const char*>(row.ch), sizeof row.ch);
  std::string want = cells + std::string(kBoardColumns - cells.size(), '\0');
  EXPECT_EQ(all, want) << "row " << r;
}


// Row bytes as drawn after the row's cursor move: a wall cell is two
// blocks, food "<>" in its own colour, and a row ends by clearing the line.
const std::string kDot = kFood + "<>" + kField;
const std::string kEmptyRow = kField + kEol;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

struct LevelCase {
  const char* fixture;
  bool accepted;
  std::vector<std::string> rows;   // rows 1.. as read; the rest stay empty
  std::vector<std::string> drawn;  // rows 1.. as drawn; the rest kEmptyRow
};

std::string ThirtyLinesRow(int k) { return "#" + std::string(static_cast<size_t>(k), ' '); }

std::vector<LevelCase> LevelCases() {
  std::vector<std::string> thirty, thirtyDrawn;
  for (int k = 1; k <= 24; k++) {
    thirty.push_back(ThirtyLinesRow(k));
    thirtyDrawn.push_back(kField + kBlocks + std::string(2 * static_cast<size_t>(k), ' ') + kEol);
  }
  const std::string wall5 = kField + Repeat(kBlocks, 5) + kEol;
  const std::string dotBlankDot = kField + kBlocks + kDot + "  " + kDot + kBlocks + kEol;
  return {
      {"cr_line_ends.lvl", true, {"#####", "#. .#", "#####"}, {wall5, dotBlankDot, wall5}},
      {"crlf_line_ends.lvl", true, {"#####", "#. .#", "#####"}, {wall5, dotBlankDot, wall5}},
      {"lf_alone_is_one_line.lvl", false, {"############. . . . ###        ###. . . "}, {}},
      {"sub_ends_file.lvl", true, {"#####", "#.  #", "#"},
       {wall5, kField + kBlocks + kDot + "    " + kBlocks + kEol, kField + kBlocks + kEol}},
      {"sub_leaves_two_lines.lvl", false, {"#####", "#.  #"}, {}},
      {"line_of_50_characters.lvl", true, {"#####", "#" + std::string(38, '.') + " ", "#####"},
       {wall5, kField + kBlocks + Repeat(kDot, 38) + "  " + kEol, wall5}},
      {"thirty_lines.lvl", true, thirty, thirtyDrawn},
      {"two_lines.lvl", false, {"#####", "#. .#"}, {}},
      {"empty.lvl", false, {}, {}},
      {"three_empty_lines.lvl", true, {"", "", ""}, {}},
      {"odd_characters_become_walls.lvl", true, {"########", ". #.", "###"},
       {kField + Repeat(kBlocks, 8) + kEol, kField + kDot + "  " + kBlocks + kDot + kEol,
        kField + Repeat(kBlocks, 3) + kEol}},
      {"short_lines_end_in_nul.lvl", true, {"############", "#. ........#", "############"},
       {kField + Repeat(kBlocks, 12) + kEol, kField + kBlocks + kDot + "  " + Repeat(kDot, 8) + kBlocks + kEol,
        kField + Repeat(kBlocks, 12) + kEol}},
  };
}

class LevelFileTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelFileTest, BoardAndDrawing) {
  const LevelCase& c = GetParam();
  ResetAll();
  TempDir dir;
  dir.CopyFixture(std::string("level/") + c.fixture, "Tazvik.7");
  ChangeDir cd(dir.path);
  Wire wire;
  ScribbleBoard();

  EXPECT_EQ(LoadLevel(Text("Tazvik.7")), c.accepted);

  for (int r = 1; r <= kBoardRows; r++) {
    ExpectRow(r, r <= static_cast<int>(c.rows.size()) ? c.rows[static_cast<size_t>(r - 1)] : "");
  }
  std::string want = kClear;
  if (c.accepted) {
    for (int r = 1; r <= kBoardRows; r++) {
      want += Go(1, r) + (r <= static_cast<int>(c.drawn.size()) ? c.drawn[static_cast<size_t>(r - 1)] : kEmptyRow);
    }
  }
  EXPECT_EQ(wire.Take(), want);
}

INSTANTIATE_TEST_SUITE_P(LineRules, LevelFileTest, ::testing::ValuesIn(LevelCases()),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                           std::string name = info.param.fixture;
                           return name.substr(0, name.find('.'));
                         });

TEST(LevelFile, ThreeEmptyLinesDrawTwentyFourClearedRows) {
  ResetAll();
  TempDir dir;
  dir.CopyFixture("level/three_empty_lines.lvl", "Tazvik.1");
  ChangeDir cd(dir.path);
  Wire wire;
  ASSERT_TRUE(LoadLevel(Text("Tazvik.1")));
  std::string want = kClear;
  for (int r = 1; r <= 24; r++) want += Esc("[" + std::to_string(r) + ";1H") + Esc("[0;36;40;1m") + Esc("[K");
  EXPECT_EQ(wire.Take(), want);
}

TEST(LevelFile, MissingFileClearsScreenAndKeepsBoard) {
  ResetAll();
  TempDir dir;
  ChangeDir cd(dir.path);
  Wire wire;
  ScribbleBoard();
  EXPECT_FALSE(LoadLevel(Text("Tazvik.3")));
  EXPECT_EQ(wire.Take(), kClear);
  for (int r = 1; r <= kBoardRows; r++) {
    const BoardRow& row = BoardRowAt(r);
    EXPECT_EQ(row.len, 17);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.ch), sizeof row.ch),
              std::string(17, '?') + std::string(23, '\0'));
  }
}

// A line's cells are all that counts as food or wall: past its end the
// cells are NUL, which the play loop may enter.
TEST(LevelFile, CellsPastShortLineAreNotWalls) {
  ResetAll();
  TempDir dir;
  dir.CopyFixture("level/short_lines_end_in_nul.lvl", "Tazvik.1");
  ChangeDir cd(dir.path);
  ASSERT_TRUE(LoadLevel(Text("Tazvik.1")));
  EXPECT_EQ(BoardCell(12, 2), kCellWall);
  for (int c = 13; c <= 40; c++) EXPECT_EQ(BoardCell(c, 2), 0) << c;
  EXPECT_EQ(BoardCell(1, 4), 0);
  EXPECT_EQ(BoardCell(0, 2), kCellWall);
  EXPECT_EQ(BoardCell(41, 2), kCellWall);
  EXPECT_EQ(BoardCell(2, 0), kCellWall);
  EXPECT_EQ(BoardCell(2, 25), kCellWall);
}

// Walls and blanks gather into one write; each food cell costs a colour
// change, "<>" and the change back.
TEST(DrawBoardRow, WallFoodFoodBlankWall) {
  ResetAll();
  Wire wire(kCaptureWrites);
  DrawBoardRow(RowOf("#.. #"));
  std::vector<std::string> want = {
      Esc("[0;36;40;1m"), "\xDB\xDB", Esc("[0;31;40;1m"), "<>", Esc("[0;36;40;1m"), Esc("[0;31;40;1m"), "<>",
      Esc("[0;36;40;1m"), "  \xDB\xDB", Esc("[K"),
  };
  EXPECT_EQ(wire.Writes(), want);
}

TEST(DrawBoardRow, EmptyRowIsColourAndClearOnly) {
  ResetAll();
  Wire wire(kCaptureWrites);
  DrawBoardRow(RowOf(""));
  std::vector<std::string> want = {Esc("[0;36;40;1m"), Esc("[K")};
  EXPECT_EQ(wire.Writes(), want);
}

// Snake cells and any other byte are drawn as wall blocks; cells past the
// row's length are not drawn even when they hold something.
TEST(DrawBoardRow, OtherBytesAreBlocksAndPastLengthIsSkipped) {
  ResetAll();
  Wire wire(kCaptureWrites);
  BoardRow row = RowOf("* \x01");
  row.ch[3] = '.';
  row.ch[4] = '#';
  DrawBoardRow(row);
  std::vector<std::string> want = {Esc("[0;36;40;1m"), "\xDB\xDB  \xDB\xDB", Esc("[K")};
  EXPECT_EQ(wire.Writes(), want);
}

}  // namespace
