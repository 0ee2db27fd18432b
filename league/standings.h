// The league's standings: the fifteen best scores among the latest
// packets of every BBS of the roster, in one fixed order (score, then the
// BBS's address, then the place in that BBS's own table), so every BBS
// holding the same packets writes the same bytes, whatever the order they
// came in. The files show only what the packets and the roster say: the
// league id, the season, the places; no local time or local text. Every
// name is shown printable (a control byte as a blank), in every file alike.
//   Tazvik-league.ans   the "Tazvik.Lea" screen with the places over it
//   Tazvik-league.txt   the list alone, code page 437, CR LF line ends
//   Tazvik-league.html  one UTF-8 page, which plays the first place's game
//                       with the player where it lies beside it
//                       (kLeaguePlayerScript, kLeaguePlayerStyle)
//   Tazvik-league.dat   what the door draws from (league/table.h)
// and, when a season ends, its final standings as Tazvik-league-S<N>.*.
// The four are replaced as one set (sys/wholefile.h), the .dat last: a
// disk that fills midway leaves all four as they were.
#pragma once
#include <string>

#include "league/merge.h"
#include "league/table.h"

constexpr const char* kLeagueAns = "Tazvik-league.ans";
constexpr const char* kLeagueText = "Tazvik-league.txt";
constexpr const char* kLeagueHtml = "Tazvik-league.html";
// The player of the page's first game, installed with the door files
// and published beside the page.
constexpr const char* kLeaguePlayerScript = "asciinema-player.js";
constexpr const char* kLeaguePlayerStyle = "asciinema-player.css";

// The four files' bytes, in the order they are replaced.
struct LeagueStandingsFiles {
  std::string ans, text, html, data;
};

void LeagueStandingsCompute(const LeagueState& state, LeagueStandings& standings);
// The first place, as the champion of the standings' season; season 0
// when no place is taken.
LeagueChampion LeagueStandingsChampion(const LeagueStandings& standings);
std::string LeagueStandingsText(const LeagueStandings& standings);
// The four as they would be written into dir, the .ans and .html drawn
// over dir's "Tazvik.Lea".
void LeagueStandingsRender(const LeagueStandings& standings, const std::string& dir, LeagueStandingsFiles& files);
// All four into dir as one set; false when they could not be written
// (then all four are as they were, but for a failed rename).
bool LeagueStandingsWriteAll(const LeagueStandings& standings, const std::string& dir);
// A season's final standings, kept once it ended: Tazvik-league-S<N>.ans,
// .txt and .html (no .dat: the door shows the season in play), as one set.
bool LeagueStandingsWriteSeason(const LeagueStandings& standings, const std::string& dir);
