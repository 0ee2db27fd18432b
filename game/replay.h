// Re-checking a record against a directory's level files, by the rules
// alone (no drawing, no sleeping, no clock): the levels are those the game
// played, in the game's order and by their digests; the keys re-played
// give each level's recorded end and points; no elapsed time is below what
// its steps at its pace take; every bonus follows from its elapsed time;
// and the levels add up to the total. The first departure found is the
// verdict, with one line saying where and why.
#pragma once
#include <cstdint>
#include <string>

#include "game/board.h"
#include "game/record.h"
#include "game/rules.h"

enum ReplayFault : uint8_t {
  kReplayHolds,
  kReplayMalformed,  // the bytes are no record (RecordRead's reason)
  kReplayLevelFile,  // a level file is missing or differs
  kReplayPace,       // a level's pace is not the game's pace there
  kReplayMoves,      // the keys end the level elsewhere or otherwise
  kReplayPoints,     // the points differ at a level
  kReplayElapsed,    // an elapsed time is below what its steps can take
  kReplayBonus,      // a bonus does not follow from its elapsed time
  kReplayTotal,      // the levels do not add up to the total
};

struct ReplayVerdict {
  ReplayFault fault = kReplayHolds;
  int level = 0;      // 1-based; 0 for the record as a whole
  std::string why;    // one line; empty when the record holds
  int32_t total = 0;  // re-played
  int64_t steps = 0;  // re-played, all levels
};

// One level's keys re-played on its rows.
struct ReplayRun {
  int32_t steps = 0;  // where the level ended, or the record's last step
  bool crashed = false;
  bool cleared = false;
  bool quit = false;
  bool promptOpen = false;
  int32_t points = 0;
  RulesCell head{};
  std::string departs;  // why the keys cannot be the level's ("" when they can)
};
void ReplayLevelMoves(const GameRecord& record, const RecordLevel& level, const BoardRow* rows, ReplayRun& out);

ReplayVerdict ReplayRecord(const GameRecord& record, const std::string& dir);
// Reads the file (at most kRecordMaxBytes) and re-checks it.
ReplayVerdict ReplayFile(const std::string& path, const std::string& dir, GameRecord& record);
