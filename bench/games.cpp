// The bot's game, and games of their own made from it.
#include "bench/games.h"

#include <cstdio>
#include <filesystem>

#include "bench/driver.h"
#include "game/record.h"
#include "tests/support/player.h"

namespace fs = std::filesystem;

void BenchCopyLevels(const std::string& dir) {
  for (const auto& entry : fs::directory_iterator(TAZVIK_CONTENT)) {
    const std::string name = entry.path().filename().string();
    // Matching at position 0 makes this a prefix test, and overwriting lets a directory that
    // already holds the levels be filled again.
    if (name.rfind("Tazvik.", 0) == 0) fs::copy_file(entry.path(), dir + "/" + name, fs::copy_options::overwrite_existing);
  }
}

// The bot's ten-level game, played once. Main thread only.
static const GameRecord& BotGame() {
  static GameRecord game;
  static bool played = false;
  if (played) return game;
  const std::string dir = MakeTempDir();
  BenchCopyLevels(dir);
  const PlayerGame g = PlayerPlayBot(dir, 10, "Bot");
  std::string why;
  if (!g.ended || !RecordRead(g.record.data(), g.record.size(), game, why)) {
    fprintf(stderr, "bench: the bot's game: %s\n", why.c_str());
  }
  RemoveTree(dir);
  played = true;
  return game;
}

std::vector<uint8_t> BenchGame(int wait, const std::string& name) {
  // Works on a copy, so the cached game stays unchanged for the next call.
  GameRecord r = BotGame();
  RecordLevel& one = r.levels[0];
  std::vector<uint8_t> keys;
  int32_t last = 0;
  // Every key of level 1 moves by the same wait, so the spacing between turns holds: with a wait
  // of 3, keys at steps 5 and 9 land on 8 and 12.
  for (RecordKeys k = RecordKeysOf(r, one); k.has; RecordNextKey(k)) {
    const int32_t step = k.step + wait;
    RecordAppendKey(keys, last, step, k.key);
    last = step;
  }
  std::vector<uint8_t> all(keys);
  all.insert(all.end(), r.keys.begin() + static_cast<long>(one.keysAt + one.keysLength), r.keys.end());
  // Later levels shift by the change in level 1's key bytes: if 40 become 41, an offset of 40
  // becomes 41. This needs the old length, so it comes before that is overwritten below.
  for (size_t i = 1; i < r.levels.size(); i++) r.levels[i].keysAt = r.levels[i].keysAt - one.keysLength + keys.size();
  one.keysAt = 0;
  one.keysLength = keys.size();
  r.keys = all;
  one.steps += wait;
  // Follows the new step count, and the bonus and total below follow from it in turn.
  one.elapsed = static_cast<int32_t>(RulesLeastElapsed(one.steps, one.pace)) + 3;
  one.bonus = RulesBonus(one.elapsed);
  r.total = 0;
  for (const RecordLevel& l : r.levels) r.total = RulesAddScore(RulesAddScore(r.total, l.points), l.bonus);
  r.name = Text30(name.c_str());
  r.startUtc = kBenchGameEnd - 3600;
  r.endUtc = kBenchGameEnd;
  std::vector<uint8_t> bytes;
  RecordWrite(r, bytes);
  return bytes;
}

int32_t BenchGameTotal(const std::vector<uint8_t>& record) {
  GameRecord r;
  std::string why;
  // A record that can't be read counts as 0.
  return RecordRead(record.data(), record.size(), r, why) ? r.total : 0;
}
