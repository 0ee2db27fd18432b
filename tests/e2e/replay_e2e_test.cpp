// A real game played through a socket leaves a record beside the table,
// and the real tazvik-check --replay holds it to the table's total; copies
// tampered with one way at a time are each refused with their reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/record.h"
#include "tests/support/e2e.h"

namespace {

std::string RecordIn(const std::string& dir) {
  for (const std::string& f : Files(dir)) {
    if (f.size() == 68 && f.substr(64) == ".tzr") return dir + "/" + f;
  }
  return "";
}

// tazvik-check --replay FILE DIR: its exit status, what it printed.
int Check(const std::string& file, const std::string& dir, std::string& out) {
  return RunShell(std::string(TAZVIK_CHECK_BINARY) + " --replay " + Quote(file) + " " + Quote(dir), out);
}

class RealGame : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string record_;
  void SetUp() override {
    MakeGameDir(dir_, {"one_food", "crash"});
    DoorProcess door(dir_.path, {"%H"});
    // Level 1 cleared and its box's key; on level 2 right, two food, back.
    door.Send(" 6. 6..4");
    ASSERT_TRUE(ToNamePrompt(door));
    ASSERT_TRUE(NameToTheEnd(door, "Ann\r"));
    record_ = RecordIn(dir_.path);
    ASSERT_FALSE(record_.empty()) << "no record beside the table";
  }
};

TEST_F(RealGame, ItsRecordHoldsWithTheTablesTotal) {
  std::string out;
  EXPECT_EQ(Check(record_, dir_.path, out), 0) << out;
  std::vector<std::string> lines = SplitLines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  const std::string table = dir_.Read("Tazvik.HiS");
  EXPECT_EQ(lines[1], table.substr(0, table.find('\r')));
  EXPECT_NE(lines[0].find(": Ann, 2 levels, 7 steps, "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" UTC, game "), std::string::npos) << lines[0];
  // Re-played from elsewhere: the directory given is where the levels are.
  TempDir elsewhere;
  ChangeDir cd(elsewhere.path);
  EXPECT_EQ(Check(record_, dir_.path, out), 0) << out;
}

TEST_F(RealGame, TamperedCopiesAreRefusedWithTheirReason) {
  const std::string bytes = ReadFile(record_);
  GameRecord good;
  std::string why;
  ASSERT_TRUE(RecordRead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), good, why)) << why;
  ASSERT_EQ(good.levels.size(), 2u);

  struct Case {
    const char* label;
    std::function<void(GameRecord&)> change;
    std::string line;  // how the one line starts after the file's name
  };
  const Case cases[] = {
      {"the total edited", [](GameRecord& r) { r.total += 100; }, "the total differs: recorded "},
      {"a key moved by one step",
       [](GameRecord& r) {
         // Level 2's last key, the turn back, a step later: the snake is
         // still whole when the level ends.
         RecordLevel& two = r.levels[1];
         r.keys.resize(two.keysAt);
         int32_t last = 0;
         for (int32_t step : {1, 2, 3}) RecordAppendKey(r.keys, last, step, step == 1 ? kRulesKeyRight : kRulesKeyOther), last = step;
         RecordAppendKey(r.keys, last, 5, kRulesKeyLeft);
         two.keysLength = r.keys.size() - two.keysAt;
       },
       "level 2: recorded as crashed, yet the snake is whole at step 5"},
      {"an elapsed time below the minimum",
       [](GameRecord& r) {
         r.total = r.total - r.levels[0].bonus + RulesBonus(0);
         r.levels[0].elapsed = 0;
         r.levels[0].bonus = RulesBonus(0);
       },
       "level 1: the elapsed time 0 hundredths is below the 20 that 2 steps at 100 ms take"},
      {"not a record", [](GameRecord& r) { r.levels.clear(); }, "malformed: the header: the level count 0 is outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GameRecord r = good;
    c.change(r);
    std::vector<uint8_t> changed;
    RecordWrite(r, changed);
    const std::string copy = dir_.path + "/copy.tzr";
    dir_.Write("copy.tzr", std::string(changed.begin(), changed.end()));
    std::string out;
    EXPECT_EQ(Check(copy, dir_.path, out), 1);
    EXPECT_EQ(out.substr(0, copy.size() + 2 + c.line.size()), copy + ": " + c.line) << out;
    EXPECT_EQ(SplitLines(out).size(), 1u) << out;
  }

  // The record as it is, against a level file changed since.
  dir_.Write("Tazvik.2", dir_.Read("Tazvik.2") + "\r\n");
  std::string out;
  EXPECT_EQ(Check(record_, dir_.path, out), 1);
  EXPECT_EQ(out, record_ + ": level 2: Tazvik.2 differs from the level played\n");
}

// A caller who hangs up at the name prompt keeps the score under the name
// as it stands, and the game its record.
TEST(HangUp, AtTheNamePromptTheRecordIsKeptToo) {
  TempDir dir;
  MakeGameDir(dir, {"crash"});
  DoorProcess door(dir.path, {"%H"});
  door.Send(kCrashKeys);
  ASSERT_TRUE(ToNamePrompt(door));
  door.Send("Al");
  ASSERT_NE(door.WaitFor("Al", 5000, door.received.find(kNamePrompt)), std::string::npos);
  door.HangUp();
  EXPECT_EQ(door.Wait(5000), 1);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), TableOfOne("10", "Al"));
  const std::string record = RecordIn(dir.path);
  ASSERT_FALSE(record.empty());
  std::string out;
  EXPECT_EQ(Check(record, dir.path, out), 0) << out;
  EXPECT_NE(out.find(": Al, 1 level, "), std::string::npos) << out;
  EXPECT_EQ(SplitLines(out).back(), "10");
}

}  // namespace
