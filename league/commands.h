// tazvik-league's commands, the program's side of the league: each reads
// what it needs, calls the library to do the work and prints what came of
// it. Each returns the exit code: 0 done, 1 with the reason on stderr.
// Built into the program only, never into the league's library.
#pragma once
#include <string>

#include "league/config.h"
#include "league/keys.h"

int LeagueCommandKeygen(const std::string& configPath, const std::string& keyFile);
// The public key of an existing secret key file, printed again as keygen did.
int LeagueCommandPubkey(const std::string& configPath, const std::string& keyFile);
int LeagueCommandRun(const std::string& configPath);
// This BBS's sequences, the last bundle, the members and the standings,
// for the sysop's terminal (league/terminal.h).
int LeagueCommandStatus(const std::string& configPath);
int LeagueCommandTrust(const std::string& configPath, const std::string& address, const std::string& key);
int LeagueCommandResume(const std::string& configPath, const std::string& bundleFile);

// What the commands share: libsodium started and league.ini read; and the
// key it names loaded. Each false after printing why.
bool LeagueCommandConfig(const std::string& configPath, LeagueConfig& config);
bool LeagueCommandKey(const LeagueConfig& config, LeagueKeyPair& key);
