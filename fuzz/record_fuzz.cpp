// The record reader over any bytes, and the rules re-playing what it
// accepts.
//
// Checked: a refusal always gives a reason; an accepted record is written
// back to the very same bytes (one coding per game); every level's keys
// read back to its key count, at steps from 1 to its last, never going
// back; the game's identity can be taken; and re-playing each level on a
// small field ends within its steps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/board.h"
#include "game/record.h"
#include "game/replay.h"

// Re-plays longer than this many steps in all are left out: a record may
// claim two thousand million steps in a few bytes.
constexpr int64_t kMostStepsReplayed = 200000;

static const BoardRow* Field() {
  static BoardRow rows[kBoardRows];
  static bool made = false;
  if (!made) {
    const char* lines[] = {"##########", "#  ..  . #", "# .  #   #", "#   .  . #", "##########"};
    for (int r = 0; r < 5; r++) rows[r] = BoardRow(lines[r]);
    made = true;
  }
  return rows;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameRecord record;
  std::string why;
  bool ok = RecordRead(data, size, record, why);
  FUZZ_CHECK(ok == why.empty());
  if (!ok) return 0;

  std::vector<uint8_t> again;
  RecordWrite(record, again);
  FUZZ_CHECK(again.size() == size && std::equal(again.begin(), again.end(), data));

  int64_t steps = 0;
  for (const RecordLevel& level : record.levels) {
    uint32_t count = 0;
    int32_t last = 1;
    for (RecordKeys k = RecordKeysOf(record, level); k.has; RecordNextKey(k)) {
      FUZZ_CHECK(k.step >= last && k.step <= level.steps);
      FUZZ_CHECK(k.key < kRulesKeyClasses);
      last = k.step;
      count++;
    }
    FUZZ_CHECK(count == level.keyCount);
    steps += level.steps;
  }
  Digest identity;
  RecordGameIdentity(record, identity);

  if (steps > kMostStepsReplayed) return 0;
  for (const RecordLevel& level : record.levels) {
    ReplayRun run;
    ReplayLevelMoves(record, level, Field(), run);
    FUZZ_CHECK(run.steps >= 1 && run.steps <= level.steps);
    if (run.departs.empty()) FUZZ_CHECK(run.steps == level.steps);
  }
  return 0;
}
