// Re-playing a record by the rules alone.
#include "game/replay.h"

#include <vector>

#include "sys/digest.h"
#include "sys/fileops.h"
#include "sys/textfile.h"

void ReplayLevelMoves(const GameRecord& record, const RecordLevel& level, const BoardRow* rows, ReplayRun& out) {
  out = ReplayRun{};
  RulesLevel rules;
  RulesStart(rules, rows);
  RecordKeys keys = RecordKeysOf(record, level);
  int32_t step = 1;
  for (;; step++) {
    RulesKey key = kRulesNoKey;
    if (keys.has && keys.step == step) {
      key = keys.key;
      RecordNextKey(keys);
    }
    if (RulesStep(rules, key).prompt) {
      while (keys.has && keys.step == step) {
        RulesKey answer = keys.key;
        RecordNextKey(keys);
        if (RulesAnswer(rules, answer)) break;
      }
    }
    if (keys.has && keys.step == step) {
      out.departs = "two keys at step " + std::to_string(step) + ", outside the quit prompt";
      break;
    }
    if (step == level.steps) break;
    if (RulesEnded(rules)) {
      out.departs = "the level ends at step " + std::to_string(step) + ", the record at step " +
                    std::to_string(level.steps);
      break;
    }
    if (rules.prompting) {
      out.departs = "the quit prompt is left open at step " + std::to_string(step);
      break;
    }
  }
  out.steps = step;
  out.crashed = rules.crashed;
  out.cleared = rules.foodLeft == 0;
  out.quit = rules.quit;
  out.promptOpen = rules.prompting;
  out.points = rules.points;
  out.head = RulesHead(rules);
}

// The level file of number n in dir, when the game could play it: its
// rows and its digest.
static bool LevelFile(const std::string& dir, int n, BoardRow* rows, Digest* digest) {
  const std::string path = dir + "/Tazvik." + std::to_string(n);
  RtFile file;
  if (!RtOpenRead(file, path.c_str())) return false;
  int lines = BoardReadInto(file, rows);
  RtClose(file);
  if (lines < 3) return false;
  return digest == nullptr || DigestFile(path.c_str(), *digest);
}

static ReplayVerdict Fault(ReplayFault fault, int level, const std::string& why) {
  ReplayVerdict v;
  v.fault = fault;
  v.level = level;
  v.why = level > 0 ? "level " + std::to_string(level) + ": " + why : why;
  return v;
}

// The end the record claims, against where the keys led.
static std::string EndDeparts(const RecordLevel& level, const ReplayRun& run) {
  const std::string at = " at step " + std::to_string(run.steps);
  switch (level.end) {
    case kRecordCleared:
      if (!run.cleared || run.quit) return "recorded as cleared, yet food is left" + at;
      return "";
    case kRecordCrashed:
      if (!run.crashed) return "recorded as crashed, yet the snake is whole" + at;
      return "";
    case kRecordStopped:
      return "";
  }
  return "";
}

ReplayVerdict ReplayRecord(const GameRecord& record, const std::string& dir) {
  static BoardRow rows[kBoardRows];
  int32_t total = 0;
  int64_t steps = 0;
  int expected = 1;
  for (size_t i = 0; i < record.levels.size(); i++) {
    const RecordLevel& level = record.levels[i];
    const int n = static_cast<int>(i + 1);
    // The game goes on to the next file, and back to the first when there is none.
    if (i > 0) expected = LevelFile(dir, record.levels[i - 1].file + 1, rows, nullptr) ? record.levels[i - 1].file + 1 : 1;
    const std::string name = "Tazvik." + std::to_string(level.file);
    Digest digest;
    if (!LevelFile(dir, expected, rows, &digest)) {
      return Fault(kReplayLevelFile, n, "Tazvik." + std::to_string(expected) + " is missing or unplayable in " + dir);
    }
    if (level.file != expected) {
      return Fault(kReplayLevelFile, n,
                   "the game played " + name + ", where " + dir + " plays Tazvik." + std::to_string(expected));
    }
    if (!(digest == level.digest)) return Fault(kReplayLevelFile, n, name + " differs from the level played");
    const int32_t pace = RulesPaceOfLevel(static_cast<int32_t>(i));
    if (level.pace != pace) {
      return Fault(kReplayPace, n,
                   "the pace " + std::to_string(level.pace) + " ms is not the game's " + std::to_string(pace) + " ms");
    }
    ReplayRun run;
    ReplayLevelMoves(record, level, rows, run);
    if (run.departs.empty()) run.departs = EndDeparts(level, run);
    if (!run.departs.empty()) return Fault(kReplayMoves, n, run.departs);
    if (run.points != level.points) {
      return Fault(kReplayPoints, n,
                   "the points differ: recorded " + std::to_string(level.points) + ", re-played " +
                       std::to_string(run.points));
    }
    const int64_t least = RulesLeastElapsed(level.steps, level.pace);
    if (level.elapsed < least) {
      return Fault(kReplayElapsed, n,
                   "the elapsed time " + std::to_string(level.elapsed) + " hundredths is below the " +
                       std::to_string(least) + " that " + std::to_string(level.steps) + " steps at " +
                       std::to_string(level.pace) + " ms take");
    }
    const int32_t bonus = level.end == kRecordCleared ? RulesBonus(level.elapsed) : 0;
    if (level.bonus != bonus) {
      return Fault(kReplayBonus, n,
                   "the bonus " + std::to_string(level.bonus) + " does not follow from the elapsed time " +
                       std::to_string(level.elapsed) + " (" + std::to_string(bonus) + ")");
    }
    total = RulesAddScore(RulesAddScore(total, run.points), bonus);
    steps += run.steps;
  }
  if (total != record.total) {
    return Fault(kReplayTotal, 0,
                 "the total differs: recorded " + std::to_string(record.total) + ", re-played " + std::to_string(total));
  }
  ReplayVerdict v;
  v.total = total;
  v.steps = steps;
  return v;
}

ReplayVerdict ReplayFile(const std::string& path, const std::string& dir, GameRecord& record) {
  std::vector<uint8_t> bytes;
  if (!RtReadRegular(path.c_str(), kRecordMaxBytes + 1, bytes)) {
    return Fault(kReplayMalformed, 0, "cannot be read as a file");
  }
  std::string why;
  if (!RecordRead(bytes.data(), bytes.size(), record, why)) return Fault(kReplayMalformed, 0, "malformed: " + why);
  return ReplayRecord(record, dir);
}
