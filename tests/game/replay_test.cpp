// Re-checking records by the rules alone: whole games played by the
// program as a caller (the shipped demonstration's keys as a real game, a
// bot through the ten shipped levels) re-play to their scores, and every
// kind of tampering is refused with its own reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "game/record.h"
#include "game/replay.h"
#include "tests/support/harness.h"
#include "tests/support/player.h"

namespace {

const std::string kContent = TAZVIK_CONTENT;

// The shipped files as a sysop installs them.
void ShippedDir(const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(kContent)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Tazvik.", 0) == 0) dir.CopyFixture(entry.path().string(), name);
  }
}

GameRecord Read(const std::vector<uint8_t>& bytes) {
  GameRecord r;
  std::string why;
  EXPECT_TRUE(RecordRead(bytes.data(), bytes.size(), r, why)) << why;
  return r;
}

TEST(Replay, TheDemonstrationPlayedAsARealGameHolds) {
  TempDir dir;
  ShippedDir(dir);
  std::string line = ReadFile(kContent + "/Tazvik.Rec");
  line = line.substr(0, line.find('\r'));
  PlayerGame game = PlayerPlayKeys(dir.path, line, "Demo");
  ASSERT_TRUE(game.ended);
  EXPECT_EQ(game.levelsCleared, 1) << "the demonstration clears level 1 and plays on into level 2";
  ASSERT_FALSE(game.record.empty());
  GameRecord r = Read(game.record);
  ReplayVerdict v = ReplayRecord(r, dir.path);
  EXPECT_EQ(v.why, "");
  EXPECT_EQ(v.total, game.total);
  EXPECT_EQ(v.steps, game.steps);
  RecordProperty("record_bytes", static_cast<int>(game.record.size()));
  RecordProperty("steps", static_cast<int>(game.steps));
  printf("demonstration as a game: %zu record bytes, %lld steps, total %d\n", game.record.size(),
         static_cast<long long>(game.steps), game.total);
}

TEST(Replay, ABotsTenLevelGameHolds) {
  TempDir dir;
  ShippedDir(dir);
  PlayerGame game = PlayerPlayBot(dir.path, 10, "Bot");
  ASSERT_TRUE(game.ended);
  EXPECT_EQ(game.levelsCleared, 10);
  GameRecord r = Read(game.record);
  ASSERT_EQ(r.levels.size(), 11u);
  EXPECT_EQ(r.levels[10].file, 1) << "after Tazvik.10, level 1 again";
  EXPECT_EQ(r.levels[10].pace, 15);
  ReplayVerdict v = ReplayRecord(r, dir.path);
  EXPECT_EQ(v.why, "");
  EXPECT_EQ(v.total, game.total);
  int64_t keys = 0;
  for (const RecordLevel& level : r.levels) keys += level.keyCount;
  // At most about two bytes a key taken.
  EXPECT_LE(game.record.size(), static_cast<size_t>(2 * keys + 64 * 11));
  printf("bot's ten levels: %zu record bytes, %lld keys, %lld steps, total %d\n", game.record.size(),
         static_cast<long long>(keys), static_cast<long long>(game.steps), game.total);
}

// A real game's record, changed one way at a time.
TEST(Replay, TamperedRecordsAreRefusedWithTheirReason) {
  TempDir dir;
  ShippedDir(dir);
  PlayerGame game = PlayerPlayBot(dir.path, 2, "Bot");
  ASSERT_TRUE(game.ended);
  const GameRecord good = Read(game.record);
  ASSERT_EQ(good.levels.size(), 3u);
  ASSERT_EQ(ReplayRecord(good, dir.path).why, "");

  struct Case {
    const char* label;
    std::function<void(GameRecord&)> change;
    ReplayFault fault;
    std::string why;
  };
  // The second level's first key one step later: the snake turns a cell
  // further on and its way departs.
  auto moveKey = [](GameRecord& r) {
    RecordLevel& level = r.levels[1];
    std::vector<uint8_t> keys;
    int32_t last = 0;
    int i = 0;
    for (RecordKeys k = RecordKeysOf(r, level); k.has; RecordNextKey(k), i++) {
      int32_t step = i == 0 ? k.step + 1 : k.step;
      RecordAppendKey(keys, last, step, k.key);
      last = step;
    }
    std::vector<uint8_t> all(r.keys.begin(), r.keys.begin() + static_cast<long>(level.keysAt));
    all.insert(all.end(), keys.begin(), keys.end());
    size_t after = level.keysAt + level.keysLength;
    level.keysLength = keys.size();
    r.levels[2].keysAt = all.size();
    all.insert(all.end(), r.keys.begin() + static_cast<long>(after), r.keys.end());
    r.keys = all;
  };
  const Case cases[] = {
      {"total edited", [](GameRecord& r) { r.total += 1000; }, kReplayTotal, "the total differs: recorded "},
      {"a key moved by one step", moveKey, kReplayMoves, "level 2: "},
      {"elapsed below the minimum",
       [](GameRecord& r) {
         r.levels[0].elapsed = static_cast<int32_t>(RulesLeastElapsed(r.levels[0].steps, r.levels[0].pace) - 1);
         r.levels[0].bonus = RulesBonus(r.levels[0].elapsed);
         r.total = 0;
         for (const RecordLevel& l : r.levels) r.total += l.points + l.bonus;
       },
       kReplayElapsed, "level 1: the elapsed time "},
      {"bonus raised", [](GameRecord& r) { r.levels[1].bonus += 1; r.total += 1; }, kReplayBonus,
       "level 2: the bonus "},
      {"points raised", [](GameRecord& r) { r.levels[2].points += 5; r.total += 5; }, kReplayPoints,
       "level 3: the points differ: recorded "},
      {"a faster pace claimed", [](GameRecord& r) { r.levels[0].pace = 15; }, kReplayPace,
       "level 1: the pace 15 ms is not the game's 100 ms"},
      {"cleared at another step", [](GameRecord& r) { r.levels[0].steps += 1; }, kReplayMoves,
       "level 1: the level ends at step "},
      {"crash claimed as cleared", [](GameRecord& r) { r.levels[2].end = kRecordCleared; r.levels[2].bonus = RulesBonus(r.levels[2].elapsed); r.total += r.levels[2].bonus; },
       kReplayMoves, "level 3: recorded as cleared, yet food is left"},
      {"another level's digest", [](GameRecord& r) { r.levels[1].digest.bytes[0] ^= 1; }, kReplayLevelFile,
       "level 2: Tazvik.2 differs from the level played"},
      {"another level file", [](GameRecord& r) { r.levels[1].file = 3; }, kReplayLevelFile,
       "level 2: the game played Tazvik.3, where "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GameRecord r = good;
    c.change(r);
    // Through the bytes, as a file would carry it.
    std::vector<uint8_t> bytes;
    RecordWrite(r, bytes);
    GameRecord back = Read(bytes);
    ReplayVerdict v = ReplayRecord(back, dir.path);
    EXPECT_EQ(v.fault, c.fault) << v.why;
    EXPECT_EQ(v.why.substr(0, c.why.size()), c.why) << v.why;
    // The same levels held in memory say the same, word for word.
    ReplayLevels held;
    ASSERT_TRUE(ReplayLevelsOfDir(dir.path, held));
    ReplayVerdict fromHeld = ReplayRecordOn(back, held);
    EXPECT_EQ(fromHeld.fault, v.fault);
    EXPECT_EQ(fromHeld.why, v.why);
  }

  // The levels changed instead of the record.
  {
    TempDir changed;
    ShippedDir(changed);
    changed.Write("Tazvik.2", ReadFile(kContent + "/Tazvik.2") + "\r\n");
    ReplayVerdict v = ReplayRecord(good, changed.path);
    EXPECT_EQ(v.fault, kReplayLevelFile);
    EXPECT_EQ(v.why, "level 2: Tazvik.2 differs from the level played");
  }
  {
    TempDir fewer;
    ShippedDir(fewer);
    std::filesystem::remove(fewer.path + "/Tazvik.3");
    ReplayVerdict v = ReplayRecord(good, fewer.path);
    EXPECT_EQ(v.fault, kReplayLevelFile);
    EXPECT_EQ(v.why, "level 3: the game played Tazvik.3, where " + fewer.path + " plays Tazvik.1");
    ReplayLevels held;
    ASSERT_TRUE(ReplayLevelsOfDir(fewer.path, held));
    EXPECT_EQ(held.files.size(), 2u) << "Tazvik.1 and Tazvik.2: the game never gets past the gap";
    EXPECT_EQ(ReplayRecordOn(good, held).why, v.why);
  }
}

// The levels a game plays, read once: Tazvik.1 up to the first gap or
// unplayable file, each with its rows and the digest of its bytes.
TEST(Replay, LevelsHeldAreTheRunAGamePlays) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    size_t count;
  } cases[] = {
      {"the shipped ten", {}, 10},
      {"a gap after 3", {{"Tazvik.4", ""}}, 3},
      {"an unplayable Tazvik.2", {{"Tazvik.2", "##\r\n"}}, 1},
      {"no Tazvik.1", {{"Tazvik.1", ""}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    ShippedDir(dir);
    for (const auto& [name, bytes] : c.files) {
      if (bytes.empty()) {
        std::filesystem::remove(dir.path + "/" + name);
      } else {
        dir.Write(name, "##\r\n");
      }
    }
    ReplayLevels held;
    std::vector<std::vector<uint8_t>> bytes;
    EXPECT_EQ(ReplayLevelsOfDir(dir.path, held, &bytes), c.count > 0);
    ASSERT_EQ(held.files.size(), c.count);
    ASSERT_EQ(bytes.size(), c.count);
    for (size_t i = 0; i < c.count; i++) {
      EXPECT_EQ(held.files[i].file, static_cast<int16_t>(i + 1));
      Digest digest;
      ASSERT_TRUE(DigestFile((dir.path + "/Tazvik." + std::to_string(i + 1)).c_str(), digest));
      EXPECT_TRUE(held.files[i].digest == digest) << i;
      const std::string file = ReadFile(dir.path + "/Tazvik." + std::to_string(i + 1));
      EXPECT_EQ(std::string(bytes[i].begin(), bytes[i].end()), file) << i;
    }
  }
}

}  // namespace
