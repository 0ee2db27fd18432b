// The commands' configuration and key, each fault printed once here.
#include <cstdio>

#include "league/commands.h"

// Starts libsodium, then reads league.ini; the commands call this before LeagueCommandKey, which
// takes the key's path from the configuration filled here.
bool LeagueCommandConfig(const std::string& configPath, LeagueConfig& config) {
  std::string fault;
  if (!LeagueKeysStart()) {
    std::fprintf(stderr, "tazvik-league: libsodium cannot start here\n");
    return false;
  }
  if (!LeagueConfigRead(configPath, config, fault)) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return false;
  }
  return true;
}

bool LeagueCommandKey(const LeagueConfig& config, LeagueKeyPair& key) {
  std::string why;
  if (!LeagueKeyLoad(config.keyFile, key, why)) {
    // Placed at the key field's line in league.ini, the line that named the file.
    std::fprintf(stderr, "%s:%d: key: %s\n", config.path.c_str(), config.keyLine, why.c_str());
    return false;
  }
  return true;
}
