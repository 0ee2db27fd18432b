// What a killed pass leaves behind: "<file>.<pid>.tmp" beside each file it
// was replacing. Under the league's lock no pass of ours is writing, so
// one whose pid is gone is litter, and goes before the pass begins. Only
// the league's own: in the door directory the standings' (Tazvik-league.*),
// everything in league-state and its records, everything in league-games,
// this league's packets in the spool and its members' folders, and on the
// hub the members' hold flow files.
#pragma once
#include "league/config.h"

void LeagueLitterClear(const LeagueConfig& config);
