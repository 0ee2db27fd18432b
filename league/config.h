// league.ini, read with inih. The [league] section names this BBS and its
// league; on the hub, a section named by each member's address gives its
// key and BBS name. Relative paths in it are taken from the door
// directory, which is the directory league.ini lies in. Any fault is one
// line "FILE:LINE: what is wrong", and nothing may be written then.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "league/address.h"
#include "league/keys.h"
#include "text/text.h"

struct LeagueMemberConfig {
  LeagueAddress address;
  Text30 bbs;
  uint8_t key[kLeagueKeyBytes] = {};
  int line = 0;  // of its section's first field
};

struct LeagueConfig {
  std::string path;     // league.ini as given
  std::string doorDir;  // its directory
  std::string id;
  LeagueAddress address;
  Text30 bbs;
  LeagueAddress hub;
  bool isHub = false;
  uint8_t hubKey[kLeagueKeyBytes] = {};  // members
  std::string keyFile, outbound, inbound, spool;  // resolved against doorDir
  int keyLine = 0;                                // for faults found in the key file
  uint32_t season = 0;                            // hub
  std::vector<LeagueMemberConfig> members;        // hub, in the file's order
};

// Reads and checks the whole file; false with the one-line fault.
bool LeagueConfigRead(const std::string& path, LeagueConfig& config, std::string& fault);
// Only the key file's path (for keygen, before the rest can be filled in):
// the `key` field when the file has one, else league.key beside it.
bool LeagueConfigKeyFile(const std::string& path, std::string& keyFile, std::string& fault);
