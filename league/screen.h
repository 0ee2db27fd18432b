// The league's standings in the door: after the hall of fame, when the
// door directory holds league.ini and the standings tazvik-league wrote
// (Tazvik-league.dat), the screen "Tazvik.Lea" with the fifteen places
// over it; any key goes on. Without a league nothing is shown. The door
// only reads that file and, for its viewer, the league's games beside it
// (league-games/): it never reads the inbound nor waits on the network.
#pragma once
#include "game/watch.h"
#include "league/table.h"

// The places over kAreaLeagueEntries (the one at highlight, 1-15,
// blinking; 0: none); the league and its season centred over
// kAreaLeagueTitle; the last season's champion over kAreaLeagueChampion
// (nothing before a season has ended); every text printable whatever it
// holds. The bulletins draw the same.
void LeagueDrawEntries(const LeagueStandings& standings, int highlight = 0);
void LeagueDrawTitle(const LeagueStandings& standings);
void LeagueDrawChampion(const LeagueStandings& standings);
// The whole step, for the game's hook after the hall of fame.
void LeagueShowStandings();
// The viewer's list of the league's games (its hook, game/watch.h): the
// standings' places whose record tazvik-league keeps in league-games/,
// played on the league's levels kept there; false without a league.
bool LeagueWatchShelf(WatchShelf& shelf);
