// Re-playing a record by the rules alone.
#include "game/replay.h"

#include <vector>

#include "sys/digest.h"
#include "sys/fileops.h"
#include "sys/textfile.h"

// Judges a recorded game by feeding its keys to the rules and comparing the outcome with what the
// record claims, up to the first departure. ReplayFrom does this for both kinds of level source, a
// directory read on demand or levels held in memory, reached through LevelSource's function
// pointer and context. For each level it settles the file, digest and pace, lets ReplayLevelMoves
// step the keys, then compares end, points, elapsed time and bonus. ReplayFile puts reading and
// decoding in front of that. Rows from the directory source share one static buffer and last only
// until its next find.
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
    // ESC at this step opened the prompt, so the further keys recorded at the same step are its
    // answers. With ESC, another key and Y all at step 7, the middle one is ignored and Y closes
    // the prompt with quit set.
    if (RulesStep(rules, key).prompt) {
      while (keys.has && keys.step == step) {
        RulesKey answer = keys.key;
        RecordNextKey(keys);
        if (RulesAnswer(rules, answer)) break;
      }
    }
    // Outside the prompt a step takes one key. A key left over here could never be taken later, as
    // step only grows past its number.
    if (keys.has && keys.step == step) {
      out.departs = "two keys at step " + std::to_string(step) + ", outside the quit prompt";
      break;
    }
    // Tested before RulesEnded, so a level that ends exactly on its last recorded step is no
    // departure. With steps at 40, a crash at step 40 leaves here, while one at step 39 is
    // reported below.
    if (step == level.steps) break;
    if (RulesEnded(rules)) {
      out.departs = "the level ends at step " + std::to_string(step) + ", the record at step " +
                    std::to_string(level.steps);
      break;
    }
    // An open prompt is accepted only on the last recorded step, where the break above has already
    // left the loop; promptOpen then tells the caller.
    if (rules.prompting) {
      out.departs = "the quit prompt is left open at step " + std::to_string(step);
      break;
    }
  }
  // Each way out is a break, which skips the increment, so step is still the one last played.
  out.steps = step;
  out.crashed = rules.crashed;
  out.cleared = rules.foodLeft == 0;
  out.quit = rules.quit;
  out.promptOpen = rules.prompting;
  out.points = rules.points;
  out.head = RulesHead(rules);
}

// Where the levels come from: a directory's files, read as asked for, or
// levels held in memory. Find gives level n's rows and, when digest is
// given, its digest; false when a game could not play it.
struct LevelSource {
  bool (*find)(const void* context, int n, const BoardRow*& rows, Digest* digest);
  const void* context;
  std::string where;
};

static bool DirLevel(const void* context, int n, const BoardRow*& rows, Digest* digest) {
  // One buffer for every call: rows points into it, so a later call overwrites the rows handed out
  // before.
  static BoardRow read[kBoardRows];
  const std::string path = *static_cast<const std::string*>(context) + "/Tazvik." + std::to_string(n);
  RtFile file;
  if (!RtOpenRead(file, path.c_str())) return false;
  int lines = BoardReadInto(file, read);
  RtClose(file);
  if (lines < 3) return false;
  rows = read;
  // The digest comes from a separate read by path, made only when asked for; if it fails, the
  // level counts as not found.
  return digest == nullptr || DigestFile(path.c_str(), *digest);
}

static bool HeldLevel(const void* context, int n, const BoardRow*& rows, Digest* digest) {
  const ReplayLevels& levels = *static_cast<const ReplayLevels*>(context);
  // n counts from 1 and files from 0, so the range is checked before the subtraction. With 10
  // levels held, n = 11 gives false, which tells ReplayFrom to go back to the first.
  if (n < 1 || static_cast<size_t>(n) > levels.files.size()) return false;
  rows = levels.files[n - 1].rows;
  if (digest != nullptr) *digest = levels.files[n - 1].digest;
  return true;
}

// Level 0 stands for the record as a whole and gets no "level n: " in front of the reason.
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
      // Eating the last food and answering Y can fall on the same step; that run has cleared and
      // quit both set and does not pass as cleared.
      if (!run.cleared || run.quit) return "recorded as cleared, yet food is left" + at;
      return "";
    case kRecordCrashed:
      if (!run.crashed) return "recorded as crashed, yet the snake is whole" + at;
      return "";
    // A stopped level claims no particular outcome, so reaching its last recorded step without a
    // departure is enough.
    case kRecordStopped:
      return "";
  }
  return "";
}

static ReplayVerdict ReplayFrom(const GameRecord& record, const LevelSource& source) {
  const BoardRow* rows = nullptr;
  int32_t total = 0;
  int64_t steps = 0;
  int expected = 1;
  for (size_t i = 0; i < record.levels.size(); i++) {
    const RecordLevel& level = record.levels[i];
    const int n = static_cast<int>(i + 1);
    // The game goes on to the next file, and back to the first when there is none.
    if (i > 0) {
      // The previous level's file was already found equal to expected, so it is a sound base. With
      // Tazvik.1 to Tazvik.3 present, the fourth level asks for 4, fails and expects 1 again. No
      // digest is asked for, as this only tests whether the file can be played.
      const int next = record.levels[i - 1].file + 1;
      expected = source.find(source.context, next, rows, nullptr) ? next : 1;
    }
    const std::string name = "Tazvik." + std::to_string(level.file);
    Digest digest;
    // This find sets rows and digest for the expected file, replacing whatever the probe above
    // left in rows.
    if (!source.find(source.context, expected, rows, &digest)) {
      return Fault(kReplayLevelFile, n,
                   "Tazvik." + std::to_string(expected) + " is missing or unplayable in " + source.where);
    }
    if (level.file != expected) {
      return Fault(kReplayLevelFile, n,
                   "the game played " + name + ", where " + source.where + " plays Tazvik." + std::to_string(expected));
    }
    if (!(digest == level.digest)) return Fault(kReplayLevelFile, n, name + " differs from the level played");
    // The index equals the number of levels cleared before this one: the third level has i = 2 and
    // a pace of 80 ms.
    const int32_t pace = RulesPaceOfLevel(static_cast<int32_t>(i));
    if (level.pace != pace) {
      return Fault(kReplayPace, n,
                   "the pace " + std::to_string(level.pace) + " ms is not the game's " + std::to_string(pace) + " ms");
    }
    ReplayRun run;
    ReplayLevelMoves(record, level, rows, run);
    // The claimed end is compared only when the keys got to the last recorded step; otherwise the
    // earlier reason stands.
    if (run.departs.empty()) run.departs = EndDeparts(level, run);
    if (!run.departs.empty()) return Fault(kReplayMoves, n, run.departs);
    if (run.points != level.points) {
      return Fault(kReplayPoints, n,
                   "the points differ: recorded " + std::to_string(level.points) + ", re-played " +
                       std::to_string(run.points));
    }
    // For example, 200 steps at 100 ms need at least 2000 hundredths.
    const int64_t least = RulesLeastElapsed(level.steps, level.pace);
    if (level.elapsed < least) {
      return Fault(kReplayElapsed, n,
                   "the elapsed time " + std::to_string(level.elapsed) + " hundredths is below the " +
                       std::to_string(least) + " that " + std::to_string(level.steps) + " steps at " +
                       std::to_string(level.pace) + " ms take");
    }
    // Only a cleared level earns a bonus, so with any other end the recorded one must be 0. A
    // level cleared in 2000 hundredths must show 3000.
    const int32_t bonus = level.end == kRecordCleared ? RulesBonus(level.elapsed) : 0;
    if (level.bonus != bonus) {
      return Fault(kReplayBonus, n,
                   "the bonus " + std::to_string(level.bonus) + " does not follow from the elapsed time " +
                       std::to_string(level.elapsed) + " (" + std::to_string(bonus) + ")");
    }
    // Added with the game's own wrapping sum, so a total that went past 32 bits still compares
    // equal.
    total = RulesAddScore(RulesAddScore(total, run.points), bonus);
    steps += run.steps;
  }
  if (total != record.total) {
    return Fault(kReplayTotal, 0,
                 "the total differs: recorded " + std::to_string(record.total) + ", re-played " + std::to_string(total));
  }
  // A new verdict starts out as kReplayHolds with level 0 and no reason, so only the sums need
  // filling in.
  ReplayVerdict v;
  v.total = total;
  v.steps = steps;
  return v;
}

ReplayVerdict ReplayRecord(const GameRecord& record, const std::string& dir) {
  // The source keeps only a pointer to dir, which is enough because ReplayFrom is done with it
  // before this returns.
  return ReplayFrom(record, LevelSource{DirLevel, &dir, dir});
}

ReplayVerdict ReplayRecordOn(const GameRecord& record, const ReplayLevels& levels) {
  return ReplayFrom(record, LevelSource{HeldLevel, &levels, levels.where});
}

bool ReplayLevelOfBytes(const uint8_t* bytes, size_t count, ReplayLevelFile& out) {
  RtFile file;
  RtOpenMemory(file, bytes, count);
  if (BoardReadInto(file, out.rows) < 3) return false;
  // The digest covers the raw bytes, not the parsed rows. The level's number is not known here and
  // is left for the caller to set.
  DigestOf(bytes, count, out.digest);
  return true;
}

bool ReplayLevelsOfDir(const std::string& dir, ReplayLevels& out, std::vector<std::vector<uint8_t>>* bytes,
                       size_t byteLimit) {
  out = ReplayLevels{};
  out.where = dir;
  if (bytes != nullptr) bytes->clear();
  // The bound keeps n within the int16_t that holds a level's number.
  for (int n = 1; n <= INT16_MAX; n++) {
    std::vector<uint8_t> file;
    ReplayLevelFile level;
    // One byte more than the limit is asked for, so a file that is too long shows itself by its
    // size: with a limit of 65536, 65537 bytes are refused. The first failure of any kind ends the
    // run, and later numbers are not tried.
    if (!RtReadRegular((dir + "/Tazvik." + std::to_string(n)).c_str(), byteLimit + 1, file) ||
        file.size() > byteLimit || !ReplayLevelOfBytes(file.data(), file.size(), level))
      break;
    level.file = static_cast<int16_t>(n);
    out.files.push_back(level);
    // Added together with the level, so bytes and files keep the same index. The move comes last
    // because the level was parsed from this buffer.
    if (bytes != nullptr) bytes->push_back(std::move(file));
  }
  return !out.files.empty();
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

std::string ReplayLevelsPart(const ReplayLevels& here, const ReplayLevels& there, const std::string& theirs) {
  const size_t count = there.files.size();
  // Contents are compared over the numbers both sides have before the counts, so a differing file
  // is named ahead of a missing one.
  for (size_t i = 0; i < here.files.size() && i < count; i++) {
    if (!(here.files[i].digest == there.files[i].digest)) {
      return "Tazvik." + std::to_string(i + 1) + " differs from " + theirs + "'s";
    }
  }
  const std::string levels = std::to_string(count) + (count == 1 ? " level" : " levels");
  // With 10 levels here and 12 there, the line names Tazvik.11, the first one absent here.
  if (here.files.size() < count) {
    return "Tazvik." + std::to_string(here.files.size() + 1) + " is missing or unplayable here, " + theirs +
           " has " + levels;
  }
  if (here.files.size() > count) return "Tazvik." + std::to_string(count + 1) + " is played here, " + theirs + " has " + levels;
  return "";
}
