// What a pass leaves for the next, in "league-state" in the door
// directory, and the one way to read it back, for the pass and for status:
//   keys.ini    every key taken, the highest sequence under each (league/pins.h)
//   bundle.tzl  the hub's last bundle sent, a member's last bundle taken
//   own.tzl     this BBS's last packet, whose sequence the next exceeds
//   and the games (league/games.h): the hub's records and claims, the
//   earlier versions heard
// Whoever changes them holds the league's lock, Tazvik-league.lck in the
// door directory: the pass, trust and resume.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "league/config.h"
#include "league/keys.h"
#include "league/games.h"
#include "league/merge.h"

constexpr char kLeagueStateDir[] = "league-state";
constexpr char kLeagueLockName[] = "Tazvik-league.lck";
constexpr char kLeaguePinsFile[] = "keys.ini";
constexpr char kLeagueBundleFile[] = "bundle.tzl";
constexpr char kLeagueOwnFile[] = "own.tzl";

struct LeagueKept {
  LeagueState state;
  std::vector<uint8_t> bundleBytes;  // bundle.tzl as read
  bool haveBundle = false;           // read; on the hub, and its packets restored
  LeagueBundle sent;                 // hub: the last bundle sent, when haveBundle (its sequence
                                     // also from one of an earlier format version)
  LeagueScores own;                  // own.tzl, when haveOwn (of an earlier version: its sequence)
  bool haveOwn = false;
  LeagueEarlierMap earlier;          // BBSes still sending an earlier format version
};

// The state folder in config's door directory.
std::string LeagueKeptDir(const LeagueConfig& config);
// The state as the last pass left it: the pins first, so that what the
// sysop trusted since wins over the kept bundle's roster; on the hub, the
// roster and season of league.ini, its levels (the door directory's) and
// the season's claims. False with the one-line fault when keys.ini or
// claims.ini is not one of ours, or the hub has no levels a bundle can
// carry; a bundle or own packet that cannot be read counts as none, but
// for the sequence of one of an earlier format version.
bool LeagueKeptLoad(const LeagueConfig& config, const LeagueKeyPair& key, LeagueKept& kept, std::string& fault);
