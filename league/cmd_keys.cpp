// keygen and pubkey: the key pair made, or read back; both print its
// public key.
#include <cstdio>

#include "league/commands.h"

// Both commands take one path: a key file given by the caller wins, else the configuration names
// it; then the pair is made or loaded and its public half printed. Messages about failures go to
// stderr, so stdout carries the key alone.
static int PrintPublicKey(const std::string& configPath, const std::string& keyFile, bool make) {
  std::string path = keyFile, fault;
  // This fault is printed as it comes, without the program's name before it.
  if (path.empty() && !LeagueConfigKeyFile(configPath, path, fault)) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return 1;
  }
  LeagueKeyPair pair;
  std::string why;
  if (!LeagueKeysStart() || !(make ? LeagueKeyGenerate(path, pair, why) : LeagueKeyLoad(path, pair, why))) {
    std::fprintf(stderr, "tazvik-league: %s\n", why.c_str());
    return 1;
  }
  std::printf("%s\n", LeagueKeyText(pair.publicKey).c_str());
  return 0;
}

int LeagueCommandKeygen(const std::string& configPath, const std::string& keyFile) {
  return PrintPublicKey(configPath, keyFile, true);
}

int LeagueCommandPubkey(const std::string& configPath, const std::string& keyFile) {
  return PrintPublicKey(configPath, keyFile, false);
}
