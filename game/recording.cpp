// The game in progress as a GameRecord, its size watched as it grows.
#include "game/recording.h"

#include "sys/digest.h"

// The most a level's numbers and digest take, and the header's.
constexpr size_t kLevelMostBytes = 3 + kDigestBytes + 2 + 5 + 4 + 5 + 5 + 1 + 5;
constexpr size_t kHeaderMostBytes = 4 + 2 + 10 + 10 + 5 + 1 + 30 + 2;

// Main thread only. The record is made once and kept for the process.
struct Recording {
  bool active = false;
  bool lost = false;       // too long, or a level's digest missing: no record
  GameRecord* game = nullptr;
  int32_t lastKeyStep = 0;  // of the level being played
};
static Recording R;

void RecordingBegin(int64_t startUtc) {
  if (R.game == nullptr) R.game = new GameRecord;
  *R.game = GameRecord{};
  R.game->startUtc = startUtc > 0 ? startUtc : 0;
  R.game->endUtc = R.game->startUtc;
  R.active = true;
  R.lost = false;
  R.lastKeyStep = 0;
}

bool RecordingActive() { return R.active && !R.lost; }

static bool Fits(size_t moreKeyBytes, size_t moreLevels) {
  return R.game->keys.size() + moreKeyBytes + (R.game->levels.size() + moreLevels) * kLevelMostBytes +
             kHeaderMostBytes <=
         kRecordMaxBytes;
}

void RecordingLevel(int16_t file, const char* path, int32_t pace) {
  if (!RecordingActive()) return;
  RecordLevel level;
  level.file = file;
  level.pace = pace;
  level.keysAt = R.game->keys.size();
  if (R.game->levels.size() >= static_cast<size_t>(kRecordMaxLevels) || !Fits(0, 1) ||
      !DigestFile(path, level.digest)) {
    R.lost = true;
    return;
  }
  R.game->levels.push_back(level);
  R.lastKeyStep = 0;
}

void RecordingKey(int32_t step, RulesKey key) {
  if (!RecordingActive() || R.game->levels.empty()) return;
  // A key takes five bytes at the most.
  if (!Fits(5, 0)) {
    R.lost = true;
    return;
  }
  RecordLevel& level = R.game->levels.back();
  size_t before = R.game->keys.size();
  RecordAppendKey(R.game->keys, R.lastKeyStep, step, key);
  level.keysLength += R.game->keys.size() - before;
  level.keyCount++;
  R.lastKeyStep = step;
}

void RecordingSteps(int32_t steps) {
  if (RecordingActive() && !R.game->levels.empty()) R.game->levels.back().steps = steps;
}

void RecordingLevelEnd(int32_t elapsed, int32_t points, int32_t bonus, RecordEnd end) {
  if (!RecordingActive() || R.game->levels.empty()) return;
  RecordLevel& level = R.game->levels.back();
  level.elapsed = elapsed;
  level.points = points;
  level.bonus = bonus;
  level.end = end;
}

void RecordingEnd(int64_t endUtc) {
  if (!RecordingActive()) return;
  R.game->endUtc = endUtc > R.game->startUtc ? endUtc : R.game->startUtc;
}

bool RecordingBytes(const Text30& name, int32_t total, std::vector<uint8_t>& out) {
  if (!RecordingActive() || R.game->levels.empty()) return false;
  R.game->name = name;
  R.game->total = total;
  RecordWrite(*R.game, out);
  return out.size() <= kRecordMaxBytes;
}

void RecordingResetForTest() {
  R.active = false;
  R.lost = false;
  R.lastKeyStep = 0;
  if (R.game != nullptr) *R.game = GameRecord{};
}
