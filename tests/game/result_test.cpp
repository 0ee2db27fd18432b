// The level result box: its rows, colours, texts and values, and the key
// it waits for.
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "door/door.h"
#include "door/input.h"
#include "game/result.h"
#include "tests/support/harness.h"

namespace {

// The cursor code puts the row before the column, so the arguments swap places: Go(46, 11) builds
// "[11;46H".
std::string Go(int x, int y) { return Esc("[" + std::to_string(y) + ";" + std::to_string(x) + "H"); }

// Takes at most 40 characters. A longer text would wrap the unsigned subtraction to a huge count,
// and the string constructor would throw.
std::string Padded(const std::string& s) { return s + std::string(40 - s.size(), ' '); }

// The whole box as sent, for the four value texts.
std::string Box(const std::string& points, const std::string& seconds, const std::string& bonus,
                const std::string& total) {
  // The index sets the row, 8 + i, so the three empty entries in front put "Level score" on row
  // 11, where its value is drawn later.
  const char* const labels[10] = {"",
                                  "",
                                  "",
                                  " Level score            :",
                                  " Time to complete level :",
                                  " Time bonus             :",
                                  " Total score            :",
                                  "",
                                  "",
                                  ""};
  std::string out = Esc("[0;30;42m");
  // All ten rows are painted first at full width. The title, values and prompt then overwrite
  // blanks, and since the bytes are compared exactly, this order is part of what is tested.
  for (int i = 0; i < 10; i++) out += Go(20, 8 + i) + Padded(labels[i]);
  out += Esc("[0;33;42;1m") + Go(35, 9) + "Well done !";
  out += Esc("[0;37;42;1m") + Go(46, 11) + points + Go(46, 12) + seconds + " seconds" + Go(46, 13) + bonus +
         Go(46, 14) + total;
  out += Esc("[0;35;42m") + Go(33, 16) + "Press any key...";
  return out;
}

class ResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetForGame();
  }
};

TEST_F(ResultTest, ExampleValuesAtColumn46) {
  Wire wire;
  // Two keys are queued so that the count left over shows whether the box took exactly one.
  DoorStuffKeys(Text("kx"));
  ShowLevelResult(35, 3120, 1923, 1958);
  EXPECT_EQ(wire.Take(), Box("35", "31", "1923", "1958"));
  EXPECT_EQ(DoorKeysWaiting(), 1);  // one key taken, its value ignored
  EXPECT_FALSE(DoorAborted());

  // The colons stand in column 44, the values one blank after them.
  EXPECT_EQ(ConsoleRowText(11).substr(19, 40), Padded(" Level score            : 35"));
  // Index 19 of the row text is column 20, so each slice is the 40 columns of the box.
  EXPECT_EQ(ConsoleRowText(12).substr(19, 40), Padded(" Time to complete level : 31 seconds"));
  EXPECT_EQ(ConsoleRowText(13).substr(19, 40), Padded(" Time bonus             : 1923"));
  EXPECT_EQ(ConsoleRowText(14).substr(19, 40), Padded(" Total score            : 1958"));
  EXPECT_EQ(ConsoleRowText(9).substr(19, 40), Padded("               Well done !"));
  EXPECT_EQ(ConsoleRowText(16).substr(19, 40), Padded("             Press any key..."));
  for (int row = 11; row <= 14; row++) EXPECT_EQ(ConsoleCellAt(44, row).ch, ':') << row;
  // The high digit is the background and the low one the text colour: "33;42;1" gives 0x2E, green
  // behind bright yellow.
  EXPECT_EQ(ConsoleCellAt(20, 8).attr, 0x20);
  EXPECT_EQ(ConsoleCellAt(59, 17).attr, 0x20);
  EXPECT_EQ(ConsoleCellAt(21, 11).attr, 0x20);
  EXPECT_EQ(ConsoleCellAt(35, 9).attr, 0x2E);
  EXPECT_EQ(ConsoleCellAt(46, 11).attr, 0x2F);
  EXPECT_EQ(ConsoleCellAt(47, 14).attr, 0x2F);
  EXPECT_EQ(ConsoleCellAt(33, 16).attr, 0x25);
  // Nothing outside columns 20 to 59, rows 8 to 17.
  EXPECT_EQ(ConsoleCellAt(19, 8).attr, 0x07);
  EXPECT_EQ(ConsoleCellAt(60, 17).attr, 0x07);
  EXPECT_EQ(ConsoleRowText(7), std::string(80, ' '));
  EXPECT_EQ(ConsoleRowText(18), std::string(80, ' '));
  // The prompt starts at column 33 and has 16 characters, which leaves the cursor at 49.
  EXPECT_EQ(ConsoleWhereX(), 49);
  EXPECT_EQ(ConsoleWhereY(), 16);
}

// Seconds are cut, not rounded, with signed division.
TEST_F(ResultTest, ElapsedShowsWholeSeconds) {
  struct {
    int32_t elapsed;
    const char* seconds;
  } cases[] = {{4599, "45"}, {99, "0"}, {100, "1"}, {0, "0"}, {-150, "-1"}, {8639999, "86399"}};
  for (const auto& c : cases) {
    Wire wire;
    DoorStuffKeys(Text(" "));
    // The total is deliberately not 5 + -7: the box must print the values it is given, up to the
    // largest int32_t, without adding them up.
    ShowLevelResult(5, c.elapsed, -7, 2147483647);
    EXPECT_EQ(wire.Take(), Box("5", c.seconds, "-7", "2147483647")) << c.elapsed;
    EXPECT_EQ(DoorKeysWaiting(), 0);
  }
}

TEST_F(ResultTest, NothingWhileAborted) {
  Wire wire;
  DoorSetAbort(true);
  // A key is ready, so finding it still queued afterwards proves that the key wait was skipped
  // along with the drawing.
  DoorStuffKeys(Text("k"));
  ShowLevelResult(35, 3120, 1923, 1958);
  EXPECT_EQ(wire.Take(), "");
  EXPECT_EQ(DoorKeysWaiting(), 1);
  EXPECT_EQ(ConsoleRowText(11), std::string(80, ' '));
}

}  // namespace
