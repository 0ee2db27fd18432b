// What a BBS has come to trust, kept between passes in league-state/keys.ini:
// every key it has taken for an address and the highest sequence taken
// under it (LeagueState's pins). No bundle changes a pin; the sysop does,
// with `tazvik-league trust`, after checking the new key with that BBS's
// sysop. `tazvik-league resume` gives a hub whose league-state was lost
// its last bundle back (a member keeps it), so its sequences go on above
// what the members took instead of waiting for its clock to catch up.
#pragma once
#include <string>

#include "league/config.h"
#include "league/merge.h"

// Shared with the pass: its state folder and the lock it holds.
constexpr char kLeagueStateDir[] = "league-state";
constexpr char kLeagueLockName[] = "Tazvik-league.lck";
constexpr char kLeaguePinsFile[] = "keys.ini";
constexpr char kLeagueBundleFile[] = "bundle.tzl";  // the last bundle sent (hub) or taken (member)

// Adds the pins kept in path to state's (a missing file holds none);
// false with the one-line fault when the file is not one of ours.
bool LeaguePinsRead(const std::string& path, LeagueState& state, std::string& fault);
// Replaces path with state's pins, synced to disk: a pin lost in a crash
// would let the next bundle swap that key.
bool LeaguePinsWrite(const std::string& path, const LeagueState& state);

// The commands' configuration (libsodium started, league.ini read); false
// after printing why.
bool LeagueCommandConfig(const std::string& configPath, LeagueConfig& config);
// The commands; each returns the exit code and prints its own lines.
int LeagueCommandTrust(const std::string& configPath, const std::string& address, const std::string& key);
int LeagueCommandResume(const std::string& configPath, const std::string& bundleFile);
