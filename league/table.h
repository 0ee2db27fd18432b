// The league standings as the door reads them: "Tazvik-league.dat" in the
// door directory, written by tazvik-league beside the standings bulletins.
// Lines end in CR LF, like the high-score table's: the league id, the
// season, then for each of the fifteen places its score, the player's
// name, the BBS's name and its game's record (64 hexadecimal digits, its
// file in league-games/; an empty place: 0 and three empty lines), then
// the last season's champion: that season (0 when there is none yet), the
// score, the name and the BBS.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "league/address.h"
#include "sys/digest.h"
#include "text/text.h"

constexpr const char* kLeagueDataFile = "Tazvik-league.dat";
constexpr int kLeaguePlaces = 15;

struct LeagueStandingsEntry {
  int32_t score = 0;
  Text30 name;
  Text30 bbs;
  Digest record{};  // the game's, under league-games/; all zero: none
};

struct LeagueStandings {
  Text20 league;
  uint32_t season = 0;
  LeagueStandingsEntry entry[kLeaguePlaces];  // entry[0] is place 1
  uint32_t championSeason = 0;                // the last season's first place; 0: none yet
  LeagueStandingsEntry champion;              // its record is not kept
  int64_t made = 0;  // the newest packet's time, the same on every BBS; not in the file
};

// The file's bytes; control bytes in the texts are written as blanks, so
// no byte of a name can make a line of its own.
std::string LeagueTableData(const LeagueStandings& standings);
// Reads the file at path; false when it is missing or malformed: anything
// but exactly the lines above, each ending in CR LF, a control byte
// anywhere else, a text too long, a number that is not all digits or a
// record that is not 64 lower-case hexadecimal digits.
bool LeagueTableRead(const char* path, LeagueStandings& standings);
// The same over the file's bytes.
bool LeagueTableParse(const uint8_t* bytes, size_t count, LeagueStandings& standings);
