// This BBS's own table as the league sends it: each entry of the door's
// table with a score, naming its game's record when the table has one for
// it (game/records.h: tied by content, so an entry edited by hand names
// none), and the records to send with it: those the hub has not yet shown
// it holds.
#pragma once
#include <vector>

#include "league/config.h"
#include "league/merge.h"

// The table in the door directory as a packet's entries, and their
// records' bytes by digest; false when the table cannot be read. Names
// with control bytes (an editor's) go out printable, with a log line.
bool LeagueOwnTable(const LeagueConfig& config, LeagueScores& own, LeagueRecordMap& records);
// The records of own's entries that shown (the hub's last word on this
// BBS's packet; nullptr: none) judged no entry by yet; with awaitedOnly,
// only those shown waits for.
std::vector<std::vector<uint8_t>> LeagueOwnToSend(const LeagueScores& own, const LeagueRecordMap& records,
                                                  const LeagueHeld* shown, bool awaitedOnly);
