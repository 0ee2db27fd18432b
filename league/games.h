// The league's games on disk, beside its state:
//   league-state/records/<digest>.tzr  the hub: the record of every entry
//                      it took, named by its digest, kept while an entry
//                      held names it (a bundle carries the standings')
//   league-state/claims.ini  the hub: every game taken this season, under
//                      the BBS and record that claimed it first
//   league-state/earlier.ini  the BBSes still sending an earlier format
//                      version, and when they last did
//   league-state/levels.txt  a member: the line last logged on how this
//                      door's levels part from the league's
//   league-games/       the door's: the league's levels (Tazvik.1 on) and
//                      the standings' records, for WATCH, tazvik-check and
//                      the web page's player
// Written under the league's lock by the pass; read by status and the door.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "league/config.h"
#include "league/merge.h"
#include "tools/checker.h"

constexpr char kLeagueRecordsDir[] = "records";
constexpr char kLeagueClaimsFile[] = "claims.ini";
constexpr char kLeagueEarlierFile[] = "earlier.ini";
constexpr char kLeagueLevelsNote[] = "levels.txt";
constexpr const char* kLeagueGamesDir = kCheckLeagueGames;  // where tazvik-check looks too

// A BBS still sending packets of an earlier format version.
struct LeagueEarlier {
  uint16_t version = 0;
  int64_t last = 0;  // when this BBS last took such a packet, by its clock
};
using LeagueEarlierMap = std::map<LeagueAddress, LeagueEarlier>;

// The hub's kept record of that digest; false when none is kept.
bool LeagueGamesFind(const LeagueConfig& config, const Digest& record, std::vector<uint8_t>& bytes);
// Keeps the records (not synced one by one: the caller syncs the file
// system once); false when one could not be written.
bool LeagueGamesKeep(const LeagueConfig& config, const LeagueRecordMap& records);
// Removes every kept record that keep does not name.
void LeagueGamesSweep(const LeagueConfig& config, const std::map<Digest, bool>& keep);

// claims.ini: the claims of season, or none when the file is of another
// season or missing; false with the one-line fault when it is not ours.
bool LeagueClaimsRead(const std::string& path, uint32_t season, std::map<Digest, LeagueClaim>& claims,
                      std::string& fault);
bool LeagueClaimsWrite(const std::string& path, uint32_t season, const std::map<Digest, LeagueClaim>& claims);

// earlier.ini; a file that cannot be read counts as empty (it only informs).
LeagueEarlierMap LeagueEarlierRead(const std::string& path);
bool LeagueEarlierWrite(const std::string& path, const LeagueEarlierMap& earlier);

// league-games/ made what the state says: the league's levels and the
// standings' records (records gives their bytes), nothing else of ours;
// false when a file could not be written (the next pass tries again).
bool LeagueGamesShelve(const LeagueConfig& config, const LeagueLevels& levels,
                       const std::vector<std::vector<uint8_t>>& records);
