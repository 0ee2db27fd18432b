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
#include <vector>

#include "game/board.h"
#include "game/record.h"
#include "game/rules.h"
#include "sys/digest.h"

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

// A level file as a game reads it: its number, its rows, the digest of
// its bytes.
struct ReplayLevelFile {
  int16_t file = 0;
  Digest digest;
  BoardRow rows[kBoardRows];
};
// The levels a game plays, held in memory so that many records re-play
// without reading a file: Tazvik.1, Tazvik.2 ... up to the first number
// missing or unplayable (a game never gets past it).
struct ReplayLevels {
  std::vector<ReplayLevelFile> files;  // files[i] is Tazvik.<i + 1>
  std::string where;                   // as a verdict names them
};
// A level file's bytes as the game reads them; false when no game could
// play it (fewer than three lines).
bool ReplayLevelOfBytes(const uint8_t* bytes, size_t count, ReplayLevelFile& out);
// The levels of dir, each file's bytes into bytes when given (at most
// byteLimit a file: a longer one ends the run); false when dir has no
// Tazvik.1 that a game could play.
bool ReplayLevelsOfDir(const std::string& dir, ReplayLevels& out, std::vector<std::vector<uint8_t>>* bytes = nullptr,
                       size_t byteLimit = 65536);
// Where a game here and a game of others' part, one line naming the
// file: "Tazvik.3 differs from the league's", "Tazvik.11 is played here,
// the league has 10 levels" (theirs: "the league"); empty when the two
// play the same levels.
std::string ReplayLevelsPart(const ReplayLevels& here, const ReplayLevels& there, const std::string& theirs);
// The same re-check as ReplayRecord against levels held in memory.
ReplayVerdict ReplayRecordOn(const GameRecord& record, const ReplayLevels& levels);
// Reads the file (at most kRecordMaxBytes) and re-checks it.
ReplayVerdict ReplayFile(const std::string& path, const std::string& dir, GameRecord& record);
