// What a BBS has come to trust, kept between passes in league-state/keys.ini:
// every key it has taken for an address and the highest sequence taken
// under it (LeagueState's pins). No bundle changes a pin; only the sysop
// does (league/trust.h).
//   [77:1/3]
//   key = <64 hexadecimal digits>
//   sequence = <the highest sequence taken under that key, 0 when none>
#pragma once
#include <string>

#include "league/merge.h"

// Adds the pins kept in path to state's (a missing file holds none);
// false with the one-line fault when the file is not one of ours.
bool LeaguePinsRead(const std::string& path, LeagueState& state, std::string& fault);
// Replaces path with state's pins, synced to disk: a pin lost in a crash
// would let the next bundle swap that key.
bool LeaguePinsWrite(const std::string& path, const LeagueState& state);
