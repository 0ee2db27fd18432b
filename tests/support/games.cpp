// Games for the league's tests.
#include "tests/support/games.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/record.h"
#include "game/replay.h"

// Builds game records that pass a real replay, together with the levels, entries and score table
// that go with them. The levels come from two fixture files, and the same bytes are used for the
// digests in a record, for the replay and for the files written to a directory, so the three
// agree. A wanted total is turned back into the elapsed time that yields it; the record is then
// written, read again and replayed before a test gets its bytes. GameEntry and WriteGameTable
// start from such bytes.
static std::string FixtureLevel(const char* name) {
  return ReadFile(std::string(TAZVIK_FIXTURES) + "/e2e/" + name + ".lvl");
}

std::vector<std::vector<uint8_t>> GameLevelBytes() {
  std::vector<std::vector<uint8_t>> levels;
  for (const char* name : {"one_food", "crash"}) {
    const std::string bytes = FixtureLevel(name);
    levels.emplace_back(bytes.begin(), bytes.end());
  }
  return levels;
}

LeagueLevels GameLevels() {
  LeagueLevels levels;
  std::string why;
  EXPECT_TRUE(LeagueLevelsOfBytes(GameLevelBytes(), levels, why)) << why;
  return levels;
}

void WriteGameLevels(const TempDir& dir) {
  const std::vector<std::vector<uint8_t>> levels = GameLevelBytes();
  for (size_t i = 0; i < levels.size(); i++) {
    dir.Write("Tazvik." + std::to_string(i + 1), std::string(levels[i].begin(), levels[i].end()));
  }
}

// Level 1: two steps at pace 100, so at least 20 hundredths.
constexpr int32_t kLeastElapsed = 20, kMostElapsed = 8640000 - 1;

// Undoes total = 5 + 6000000 div elapsed: 1005 needs a bonus of 1000, hence 6000 hundredths. A
// total of 5 needs no bonus and takes the longest time allowed. 0 means that no time fits.
static int32_t ElapsedFor(int32_t total) {
  const int64_t bonus = static_cast<int64_t>(total) - 5;
  if (bonus < 0) return 0;
  if (bonus == 0) return kMostElapsed;
  // The largest elapsed time whose bonus is still `bonus`.
  const int64_t elapsed = 6000000 / bonus;
  // Division drops the remainder, so not every bonus exists. 300004 asks for 299999, which leads
  // to 20 hundredths, but 20 give 300000: refused. 300006 would need 19, below the least.
  if (elapsed < kLeastElapsed || elapsed > kMostElapsed || 6000000 / elapsed != bonus) return 0;
  return static_cast<int32_t>(elapsed);
}

bool GameTotalReachable(int32_t total) { return ElapsedFor(total) != 0; }

std::vector<uint8_t> GameRecordBytes(const std::string& name, int32_t total, int64_t endUtc, int variant) {
  const int32_t elapsed = ElapsedFor(total);
  EXPECT_NE(elapsed, 0) << "no such game totals " << total;
  // A hash of name and total gives 1 to 50000, never 0, so level 2 always has at least one step.
  if (variant == 0) variant = 1 + static_cast<int>(std::hash<std::string>{}(name + "/" + std::to_string(total)) % 50000);
  const std::vector<std::vector<uint8_t>> files = GameLevelBytes();
  GameRecord r;
  r.startUtc = endUtc - 60;
  r.endUtc = endUtc;
  r.name = Text30(name.c_str());
  RecordLevel one;
  one.file = 1;
  DigestOf(files[0].data(), files[0].size(), one.digest);
  one.pace = 100;
  one.steps = 2;
  one.elapsed = elapsed;
  one.points = 5;
  one.bonus = RulesBonus(elapsed);
  one.end = kRecordCleared;
  one.keyCount = 1;
  one.keysAt = 0;
  RecordAppendKey(r.keys, 0, 1, kRulesKeyRight);
  one.keysLength = r.keys.size();
  RecordLevel two;
  two.file = 2;
  DigestOf(files[1].data(), files[1].size(), two.digest);
  two.pace = 90;
  two.steps = variant;
  // At pace 90 a step takes 9 hundredths; 3 steps give 28, just past the 27 they need.
  two.elapsed = variant * 9 + 1;
  two.end = kRecordStopped;
  // Level 2 has no keys: its part starts where level 1's single key ends and has no length.
  two.keysAt = r.keys.size();
  r.levels = {one, two};
  r.total = one.points + one.bonus;
  std::vector<uint8_t> bytes;
  RecordWrite(r, bytes);
  // Read back and replayed here, so that a record the game's rules would refuse fails at its
  // source and not later in a league test.
  GameRecord back;
  std::string why;
  EXPECT_TRUE(RecordRead(bytes.data(), bytes.size(), back, why)) << why;
  const ReplayVerdict v = ReplayRecordOn(back, GameLevels().replay);
  EXPECT_EQ(v.why, "");
  EXPECT_EQ(v.total, total);
  return bytes;
}

LeagueEntry GameEntry(const std::vector<uint8_t>& record) {
  GameRecord r;
  std::string why;
  EXPECT_TRUE(RecordRead(record.data(), record.size(), r, why)) << why;
  LeagueEntry e{r.total, r.name, {}, r.endUtc};
  DigestOf(record.data(), record.size(), e.record);
  return e;
}

void WriteGameTable(const TempDir& dir, const std::vector<std::pair<int32_t, std::string>>& entries,
                    int64_t endUtc) {
  WriteGameLevels(dir);
  std::string table;
  for (const auto& [score, name] : entries) {
    table += std::to_string(score) + "\r\n" + name + "\r\n\r\n";
    const std::vector<uint8_t> record = GameRecordBytes(name, score, endUtc);
    // The file name is derived from the record's bytes, so the same bytes must be used for both.
    dir.Write(RecordFileName(record), std::string(record.begin(), record.end()));
  }
  dir.Write("Tazvik.HiS", table);
}
