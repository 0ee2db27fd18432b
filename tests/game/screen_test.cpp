// Screen files: sent unchanged in blocks of at most 255 bytes, one write
// each, after colour 11 and a clear; a missing file is a one-line message.
#include <sys/socket.h>
#include <unistd.h>
#include <fcntl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "door/door.h"
#include "game/screen.h"
#include "tests/support/harness.h"

namespace {

const std::string kCyan = Esc("[0;36;40;1m");
const std::string kClearScreen = Esc("[2J");


// Printable bytes that differ from one position to the next.
std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++) s += static_cast<char>('A' + i % 26);
  return s;
}

struct BlockCase {
  size_t size;
  std::vector<size_t> blocks;
};

class ScreenBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ScreenBlockTest, FileGoesOutInBlocksOf255) {
  const BlockCase& c = GetParam();
  ResetAll();
  TempDir dir;
  std::string content = Pattern(c.size);
  dir.Write("Tazvik.Ope", content);
  ChangeDir cd(dir.path);
  Wire wire(kCaptureWrites);
  ShowScreen(Text("Tazvik.Ope"));

  std::vector<std::string> writes = wire.Writes();
  ASSERT_EQ(writes.size(), 2 + c.blocks.size());
  EXPECT_EQ(writes[0], kCyan);
  EXPECT_EQ(writes[1], kClearScreen);
  std::string joined;
  for (size_t i = 0; i < c.blocks.size(); i++) {
    EXPECT_EQ(writes[2 + i].size(), c.blocks[i]) << "block " << i;
    joined += writes[2 + i];
  }
  EXPECT_EQ(joined, content);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenBlockTest,
                         ::testing::Values(BlockCase{0, {0}}, BlockCase{1, {1}}, BlockCase{254, {254}},
                                           BlockCase{255, {255, 0}}, BlockCase{256, {255, 1}},
                                           BlockCase{510, {255, 255, 0}}, BlockCase{600, {255, 255, 90}}),
                         [](const ::testing::TestParamInfo<BlockCase>& info) {
                           return "bytes" + std::to_string(info.param.size);
                         });

TEST(ShowScreen, SubBytesAreSentLikeAnyOther) {
  ResetAll();
  TempDir dir;
  dir.CopyFixture("screen/sub_bytes_sent_unchanged.ans", "Tazvik.GOv");
  ChangeDir cd(dir.path);
  Wire wire;
  ShowScreen(Text("Tazvik.GOv"));
  EXPECT_EQ(wire.Take(), kCyan + kClearScreen + std::string("Top\x1a\r\nmore\x1a"));
}

TEST(ShowScreen, MissingFileShowsMessageTopLeftInLightCyan) {
  ResetAll();
  TempDir dir;
  ChangeDir cd(dir.path);
  ConsoleGoto(30, 12);
  Wire wire(kCaptureWrites);
  ShowScreen(Text("Tazvik.Ope"));

  std::vector<std::string> want = {kCyan, kClearScreen, "Screen missing : Tazvik.Ope"};
  EXPECT_EQ(wire.Writes(), want);
  const std::string message = "Screen missing : Tazvik.Ope";
  EXPECT_EQ(ConsoleRowText(1), message + std::string(80 - message.size(), ' '));
  for (int x = 1; x <= static_cast<int>(message.size()); x++) EXPECT_EQ(ConsoleCellAt(x, 1).attr, 0x0B) << x;
  for (int y = 2; y <= 25; y++) EXPECT_EQ(ConsoleRowText(y), std::string(80, ' ')) << y;
  EXPECT_EQ(ConsoleWhereX(), static_cast<int>(message.size()) + 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
}

// The name is shown as given, not as a path or in another case.
TEST(ShowScreen, MissingFileMessageCarriesTheNameUnchanged) {
  ResetAll();
  TempDir dir;
  ChangeDir cd(dir.path);
  Wire wire;
  ShowScreen(Text("tazVIK.fam"));
  EXPECT_EQ(wire.Take(), kCyan + kClearScreen + "Screen missing : tazVIK.fam");
}

// The ESC that ends the first block and the rest of its code in the second
// still move the cursor on the local mirror.
TEST(ShowScreen, CodeSplitByBlockBoundaryTakesEffect) {
  ResetAll();
  TempDir dir;
  dir.CopyFixture("screen/code_split_at_block_end.ans", "Tazvik.Fam");
  std::string content = dir.Read("Tazvik.Fam");
  ASSERT_EQ(content[254], '\x1b');
  ChangeDir cd(dir.path);
  Wire wire(kCaptureWrites);
  ShowScreen(Text("Tazvik.Fam"));

  std::vector<std::string> writes = wire.Writes();
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[2], content.substr(0, 255));
  EXPECT_EQ(writes[3], content.substr(255));

  EXPECT_EQ(ConsoleRowText(1).substr(0, 22), "Line 01 of the screen ");
  EXPECT_EQ(ConsoleCellAt(1, 1).attr, 0x0B);  // no colour code of its own
  ConsoleCell x = ConsoleCellAt(10, 5);
  EXPECT_EQ(x.ch, 'X');
  EXPECT_EQ(x.attr, 0x0B);
  ConsoleCell y = ConsoleCellAt(11, 5);
  EXPECT_EQ(y.ch, 'Y');
  EXPECT_EQ(y.attr, 0x0E);
  // Nothing of the code itself is drawn.
  for (int row = 1; row <= 25; row++) EXPECT_EQ(ConsoleRowText(row).find("[5;10H"), std::string::npos) << row;
}

}  // namespace
