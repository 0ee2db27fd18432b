// An entry of the league judged by its game's record: the record re-played
// against the league's levels (the hub's own level files, which every
// bundle carries), then held to the entry: its score and name, its end
// time, and a season that had begun when the game ended. Whether another
// entry claimed the same game first is the caller's (league/merge.h). Pure
// but for the two that read a door directory's level files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/record.h"
#include "game/replay.h"
#include "league/packet.h"

// The league's levels: Tazvik.1 on, as a game plays them.
struct LeagueLevels {
  std::vector<std::vector<uint8_t>> bytes;  // bytes[i] is Tazvik.<i + 1>'s
  ReplayLevels replay;
};

// From a bundle's level files; false with why when one is no level a game
// could play.
bool LeagueLevelsOfBytes(const std::vector<std::vector<uint8_t>>& bytes, LeagueLevels& out, std::string& why);
// A door directory's (the hub's); false with why when it has no Tazvik.1
// a game could play, or more than a bundle carries.
bool LeagueLevelsOfDir(const std::string& dir, LeagueLevels& out, std::string& why);
bool LeagueLevelsSame(const LeagueLevels& a, const LeagueLevels& b);
// Where dir's levels part from the league's, one line: "Tazvik.3 differs
// from the league's", "Tazvik.11 is played here, the league has 10 levels";
// empty when a game there plays the league's levels.
std::string LeagueLevelsDiffer(const std::string& dir, const LeagueLevels& league);

// One record re-played against the league's levels.
struct LeagueGame {
  bool read = false;  // a record, within what the league carries
  std::string why;    // when it is not, or does not re-play
  GameRecord record;
  ReplayVerdict replay;
  Digest identity;  // the game's (game/record.h): the same levels and moves
};
void LeagueGameCheck(const std::vector<uint8_t>& bytes, const LeagueLevels& levels, LeagueGame& out);

// The verdict on an entry whose record is game (nullptr: not held), the
// season having begun at seasonStart; why says it in a line when it is
// neither taken nor waiting. Never kLeagueVerdictClaimed.
LeagueVerdict LeagueJudgeEntry(const LeagueEntry& entry, const LeagueGame* game, int64_t seasonStart,
                               std::string& why);
// "taken", "no record", "a record for other levels" ...
const char* LeagueVerdictText(LeagueVerdict verdict);
// True for a verdict no record can change any more: all but waiting.
bool LeagueVerdictFinal(LeagueVerdict verdict);
