// The rules of play as a pure core, held to two others: a model of the
// play loop as it was before the core (a trail moved up by memmove on the
// Board's cells), stepped side by side with it over random keys on every
// level we have; and the play loop itself, whose recorded games the core
// re-plays alone to the same points, steps and crash cells.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "door/input.h"
#include "game/board.h"
#include "game/play.h"
#include "game/record.h"
#include "game/recording.h"
#include "game/replay.h"
#include "game/rules.h"
#include "sys/textfile.h"
#include "tests/support/harness.h"

namespace {

// ---------------------------------------------------------------- the old loop

// The play loop's rules before the core, on its own copy of the rows.
struct OldLevel {
  BoardRow rows[kBoardRows];
  struct Cell {
    uint8_t column, row;
  } trail[1000];
  int count = 1;
  uint8_t column = 2, row = 2;
  uint8_t direction = ' ';
  int foodLeft = 0;
  int points = 0;
  bool crashed = false, quit = false, prompting = false;

  uint8_t At(int c, int r) const {
    if (c < 1 || c > kBoardColumns || r < 1 || r > kBoardRows) return kCellWall;
    return rows[r - 1].ch[c - 1];
  }
  void Set(int c, int r, uint8_t v) {
    if (c < 1 || c > kBoardColumns || r < 1 || r > kBoardRows) return;
    rows[r - 1].ch[c - 1] = v;
  }
  explicit OldLevel(const BoardRow* from) {
    for (int r = 0; r < kBoardRows; r++) memcpy(static_cast<void*>(&rows[r]), &from[r], sizeof rows[r]);
    trail[0] = {2, 2};
    Set(2, 2, kCellSnake);
    for (int r = 1; r <= kBoardRows; r++) {
      for (int i = 0; i < rows[r - 1].len; i++) foodLeft += rows[r - 1].ch[i] == kCellFood;
    }
  }
  void Step(RulesKey key) {
    uint8_t oldColumn = column, oldRow = row;
    if (direction != ' ') {
      int c = column, r = row;
      if (direction == '8') r--;
      if (direction == '2') r++;
      if (direction == '4') c--;
      if (direction == '6') c++;
      if (At(c, r) != kCellWall) {
        column = static_cast<uint8_t>(c);
        row = static_cast<uint8_t>(r);
      }
    }
    const char turns[] = {0, '8', '2', '4', '6'};
    if (key >= kRulesKeyUp && key <= kRulesKeyRight) direction = static_cast<uint8_t>(turns[key]);
    if (key == kRulesKeyEsc) prompting = true;
    if (column == oldColumn && row == oldRow) return;
    uint8_t cell = At(column, row);
    if (cell == kCellSnake) crashed = true;
    if (cell == kCellFood) {
      foodLeft--;
      count++;
      points += 5;
    } else {
      Set(trail[0].column, trail[0].row, kCellOpen);
      memmove(trail, trail + 1, sizeof(Cell) * static_cast<size_t>(count - 1));
    }
    Set(column, row, kCellSnake);
    trail[count - 1] = {column, row};
  }
  bool Ended() const { return crashed || foodLeft == 0 || quit; }
};

// Every level file we have: the play and end-to-end fixtures, the shipped levels.
std::vector<std::string> AllLevels() {
  std::vector<std::string> paths;
  for (const char* dir : {"/play", "/e2e", "/level"}) {
    for (const auto& e : std::filesystem::directory_iterator(std::string(TAZVIK_FIXTURES) + dir)) {
      if (e.path().extension() == ".lvl") paths.push_back(e.path());
    }
  }
  for (int n = 1; n <= 10; n++) paths.push_back(std::string(TAZVIK_CONTENT) + "/Tazvik." + std::to_string(n));
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool ReadRows(const std::string& path, BoardRow* rows) {
  RtFile file;
  if (!RtOpenRead(file, path.c_str())) return false;
  int lines = BoardReadInto(file, rows);
  RtClose(file);
  return lines >= 3;
}

uint32_t Next(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Keys as a caller gives them: mostly none, turns now and then, sometimes
// another key or ESC; at the prompt ignored keys before the N (a Y rarely).
RulesKey RandomKey(uint32_t& s) {
  uint32_t r = Next(s) % 100;
  if (r < 70) return kRulesNoKey;
  if (r < 94) return static_cast<RulesKey>(kRulesKeyUp + Next(s) % 4);
  if (r < 97) return kRulesKeyOther;
  return kRulesKeyEsc;
}
RulesKey RandomAnswer(uint32_t& s) {
  uint32_t r = Next(s) % 10;
  if (r < 4) return kRulesKeyNo;
  if (r == 4) return kRulesKeyYes;
  return static_cast<RulesKey>(Next(s) % 6);
}

TEST(Rules, StepsLikeTheOldLoopOnEveryLevel) {
  int compared = 0, crashes = 0, clears = 0;
  for (const std::string& path : AllLevels()) {
    BoardRow rows[kBoardRows];
    if (!ReadRows(path, rows)) continue;
    for (uint32_t seed = 1; seed <= 200; seed++) {
      SCOPED_TRACE(path + " seed " + std::to_string(seed));
      uint32_t s = seed * 2654435761u;
      OldLevel old(rows);
      RulesLevel level;
      RulesStart(level, rows);
      ASSERT_EQ(level.foodLeft, old.foodLeft);
      for (int step = 1; step <= 4000 && !old.Ended(); step++) {
        RulesKey key = RandomKey(s);
        old.Step(key);
        RulesStepped stepped = RulesStep(level, key);
        ASSERT_EQ(stepped.prompt, key == kRulesKeyEsc);
        while (old.prompting) {
          RulesKey answer = RandomAnswer(s);
          bool closes = answer == kRulesKeyYes || answer == kRulesKeyNo;
          if (closes) old.prompting = false, old.quit = answer == kRulesKeyYes;
          ASSERT_EQ(RulesAnswer(level, answer), closes);
        }
        ASSERT_EQ(RulesHead(level).column, old.column) << "step " << step;
        ASSERT_EQ(RulesHead(level).row, old.row) << "step " << step;
        ASSERT_EQ(level.points, old.points);
        ASSERT_EQ(level.crashed, old.crashed);
        ASSERT_EQ(RulesEnded(level), old.Ended());
        compared++;
      }
      for (int r = 1; r <= kBoardRows; r++) {
        for (int c = 1; c <= kBoardColumns; c++) ASSERT_EQ(RulesCellAt(level, c, r), old.At(c, r)) << c << "," << r;
      }
      crashes += old.crashed;
      clears += old.foodLeft == 0;
    }
  }
  // The random keys reached both ends many times.
  EXPECT_GT(compared, 400000) << crashes << " crashes, " << clears << " cleared";
  EXPECT_GT(crashes, 100);
  EXPECT_GT(clears, 20);
}

TEST(Rules, WhatAStepReportsForDrawing) {
  BoardRow rows[kBoardRows];
  ASSERT_TRUE(ReadRows(std::string(TAZVIK_FIXTURES) + "/play/two_food_in_a_row.lvl", rows));
  RulesLevel level;
  RulesStart(level, rows);
  // No direction yet: nothing moves; the turn counts from the next step.
  RulesStepped s = RulesStep(level, kRulesKeyRight);
  EXPECT_EQ(s.what, kRulesStood);
  s = RulesStep(level, kRulesNoKey);
  EXPECT_EQ(s.what, kRulesAte);
  EXPECT_EQ(s.head.column, 3);
  s = RulesStep(level, kRulesNoKey);
  EXPECT_EQ(s.what, kRulesMoved);
  EXPECT_EQ(s.head.column, 4);
  EXPECT_EQ(s.tail.column, 2);
  s = RulesStep(level, kRulesKeyLeft);
  EXPECT_EQ(s.what, kRulesMoved);
  s = RulesStep(level, kRulesNoKey);
  EXPECT_EQ(s.what, kRulesCrashed);
  EXPECT_EQ(s.head.column, 4);
  EXPECT_TRUE(RulesEnded(level));
}

TEST(Rules, KeyClasses) {
  const struct {
    uint16_t code;
    RulesKey key;
  } cases[] = {
      {'8', kRulesKeyUp},    {'e', kRulesKeyUp},     {'E', kRulesKeyUp},     {0x82, kRulesKeyUp},  // é upper-cases to E
      {'2', kRulesKeyDown},  {'x', kRulesKeyDown},   {'4', kRulesKeyLeft},   {'s', kRulesKeyLeft},
      {'6', kRulesKeyRight}, {'D', kRulesKeyRight},  {72 * 256, kRulesKeyUp}, {80 * 256, kRulesKeyDown},
      {75 * 256, kRulesKeyLeft}, {77 * 256, kRulesKeyRight}, {27, kRulesKeyEsc}, {'y', kRulesKeyYes},
      {0x98, kRulesKeyYes},  {'N', kRulesKeyNo},     {0xA4, kRulesKeyNo},    {'5', kRulesKeyOther},
      {'z', kRulesKeyOther}, {0, kRulesKeyOther},    {59 * 256, kRulesKeyOther}, {'\r', kRulesKeyOther},
  };
  for (const auto& c : cases) EXPECT_EQ(RulesKeyOf(c.code), c.key) << c.code;
}

TEST(Rules, PaceBonusAndLeastTime) {
  const int32_t paces[] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 15, 15, 15};
  for (int i = 0; i < 12; i++) EXPECT_EQ(RulesPaceOfLevel(i), paces[i]) << i;
  EXPECT_EQ(RulesStepPace(-20), 15);
  EXPECT_EQ(RulesStepPace(14), 15);
  EXPECT_EQ(RulesStepPace(16), 16);
  EXPECT_EQ(RulesBonus(4500), 1333);
  EXPECT_EQ(RulesBonus(7), 857142);
  EXPECT_EQ(RulesBonus(1), 6000000);
  EXPECT_EQ(RulesBonus(0), 6000000);
  EXPECT_EQ(RulesLeastElapsed(480000, 15), 720000);
  EXPECT_EQ(RulesLeastElapsed(7, 15), 10);  // 105 ms: 10 whole hundredths
  EXPECT_EQ(RulesAddScore(INT32_MAX, 1), INT32_MIN);
}

// ---------------------------------------------------------------- the play loop

struct Played {
  std::string keys;
  bool crashed = false;
  int32_t points = 0;
  int32_t elapsed = 0;
  RulesCell head{};  // the Board's '*' the loop drew last
  GameRecord record;
};

class LoopAgainstReplay : public ::testing::Test {
 protected:
  ManualClock clock_;
  TempDir dir_;
  void SetUp() override { ResetForGame(); }
  void TearDown() override { RecordingResetForTest(); }

  // One level played by the loop with the keys queued, kept as a record.
  Played Play(const std::string& fixture, const std::string& keys) {
    Played p;
    p.keys = keys;
    dir_.CopyFixture(fixture, "Tazvik.1");
    ChangeDir cd(dir_.path);
    Wire wire;
    EXPECT_TRUE(LoadLevel(Text("Tazvik.1")));
    RecordingBegin(1700000000);
    RecordingLevel(1, "Tazvik.1", 15);
    DoorStuffKeys(Text(keys.c_str()));
    p.crashed = PlayLevel(15, p.points, p.elapsed);
    RecordingLevelEnd(p.elapsed, p.points, 0, p.crashed ? kRecordCrashed : kRecordStopped);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(RecordingBytes(Text30("Ann"), p.points, bytes));
    std::string why;
    EXPECT_TRUE(RecordRead(bytes.data(), bytes.size(), p.record, why)) << why;
    std::string sent = wire.Take();
    // The head drawn last: ESC [ row ; col H {}
    size_t at = sent.rfind("H{}");
    size_t open = sent.rfind('[', at);
    int row = 0, col = 0;
    EXPECT_EQ(sscanf(sent.c_str() + open, "[%d;%dH", &row, &col), 2);
    p.head = {static_cast<uint8_t>((col + 1) / 2), static_cast<uint8_t>(row)};
    return p;
  }
};

TEST_F(LoopAgainstReplay, RecordedGamesReplayToTheSamePointsStepsAndCrashCells) {
  const struct {
    const char* fixture;
    std::string keys;
  } cases[] = {
      {"play/two_food_in_a_row.lvl", "64"},
      {"play/square_of_food.lvl", "6248"},
      {"play/food_in_a_bend.lvl", "6zzz2"},
      {"play/food_on_prompt_row.lvl", "6\x1bqnzzz\x1by"},
      {"play/open_room.lvl", "dxse\x1by"},
      {"play/corridor.lvl", "6" + std::string(8, 'z') + "\x1bY"},
      {"e2e/crash.lvl", "6..4"},
      {"e2e/row_of_food.lvl", "6" + std::string(12, '.') + "2\x1bqqn.4" + std::string(40, '.') + "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.keys);
    ResetForGame();
    Played p = Play(c.fixture, c.keys);
    ASSERT_EQ(p.record.levels.size(), 1u);
    const RecordLevel& level = p.record.levels[0];
    // The loop and the record agree on the steps: one per key queued, the
    // prompt's answers taken in the step of their ESC.
    EXPECT_GT(level.steps, 0);
    EXPECT_LE(level.keyCount, c.keys.size());
    BoardRow rows[kBoardRows];
    ASSERT_TRUE(ReadRows(dir_.path + "/Tazvik.1", rows));
    ReplayRun run;
    ReplayLevelMoves(p.record, level, rows, run);
    EXPECT_EQ(run.departs, "");
    EXPECT_EQ(run.steps, level.steps);
    EXPECT_EQ(run.points, p.points);
    EXPECT_EQ(run.crashed, p.crashed);
    EXPECT_EQ(run.head.column, p.head.column);
    EXPECT_EQ(run.head.row, p.head.row);
    // The Board the loop leaves is the core's field.
    RulesLevel replayed;
    RulesStart(replayed, rows);
    RecordKeys keys = RecordKeysOf(p.record, level);
    for (int32_t step = 1; step <= level.steps; step++) {
      RulesKey key = kRulesNoKey;
      if (keys.has && keys.step == step) key = keys.key, RecordNextKey(keys);
      if (RulesStep(replayed, key).prompt) {
        while (keys.has && keys.step == step) {
          RulesKey answer = keys.key;
          RecordNextKey(keys);
          if (RulesAnswer(replayed, answer)) break;
        }
      }
    }
    for (int r = 1; r <= kBoardRows; r++) {
      for (int col = 1; col <= kBoardColumns; col++) {
        ASSERT_EQ(RulesCellAt(replayed, col, r), BoardCell(col, r)) << col << "," << r;
      }
    }
  }
}

// The quit prompt's keys are taken in the step of their ESC: the record
// keeps them at that step, in order, the ignored ones too.
TEST_F(LoopAgainstReplay, PromptKeysKeepTheStepOfTheirEsc) {
  Played p = Play("play/food_on_prompt_row.lvl", "6\x1bqnz\x1by");
  ASSERT_EQ(p.record.levels.size(), 1u);
  const RecordLevel& level = p.record.levels[0];
  EXPECT_EQ(level.steps, 4);
  const struct {
    int32_t step;
    RulesKey key;
  } want[] = {{1, kRulesKeyRight}, {2, kRulesKeyEsc}, {2, kRulesKeyOther}, {2, kRulesKeyNo},
              {3, kRulesKeyOther}, {4, kRulesKeyEsc}, {4, kRulesKeyYes}};
  ASSERT_EQ(level.keyCount, std::size(want));
  RecordKeys keys = RecordKeysOf(p.record, level);
  for (const auto& w : want) {
    ASSERT_TRUE(keys.has);
    EXPECT_EQ(keys.step, w.step);
    EXPECT_EQ(keys.key, w.key);
    RecordNextKey(keys);
  }
  EXPECT_FALSE(keys.has);
  // A byte a key: every step delta is below 16.
  EXPECT_EQ(level.keysLength, std::size(want));
}

}  // namespace
