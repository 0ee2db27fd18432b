// trust and resume: the sysop's word on a member's key, and a hub's last
// bundle taken back.
#include <cstdio>

#include "league/commands.h"
#include "league/trust.h"

// Each command checks its input, hands the change to the library and words the outcome that comes
// back in the out parameters. Trust needs the configuration alone, while resume also loads this
// BBS's key and runs on the hub only. Finding nothing to change is a success for both, with exit
// code 0.
int LeagueCommandTrust(const std::string& configPath, const std::string& addressText, const std::string& keyText) {
  LeagueConfig config;
  if (!LeagueCommandConfig(configPath, config)) return 1;
  LeagueAddress address;
  uint8_t key[kLeagueKeyBytes];
  // Address and key are both parsed before LeagueTrustKey is called, so a mistyped argument
  // changes nothing.
  if (!LeagueAddressParse(addressText, address)) {
    std::fprintf(stderr, "tazvik-league: \"%s\" is not an address (zone:net/node)\n", addressText.c_str());
    return 1;
  }
  if (!LeagueKeyParse(keyText, key)) {
    std::fprintf(stderr, "tazvik-league: the key is not 64 hexadecimal digits\n");
    return 1;
  }
  LeagueTrustChange change = kLeagueTrustNew;
  // Read only when the change turns out to be a replacement.
  uint8_t before[kLeagueKeyBytes] = {};
  std::string fault;
  if (!LeagueTrustKey(config, address, key, change, before, fault)) {
    std::fprintf(stderr, "tazvik-league: %s\n", fault.c_str());
    return 1;
  }
  // Printed back from the parsed values, so the sysop sees what was understood rather than what
  // was typed.
  const std::string at = LeagueAddressText(address), now = LeagueKeyText(key);
  switch (change) {
    case kLeagueTrustNew:
      std::printf("%s: key %s taken\n", at.c_str(), now.c_str());
      break;
    case kLeagueTrustSame:
      std::printf("%s: key %s, as before\n", at.c_str(), now.c_str());
      break;
    case kLeagueTrustReplaced:
      std::printf("%s: key %s replaces %s; its sequences start afresh\n", at.c_str(), now.c_str(),
                  LeagueKeyText(before).c_str());
      break;
  }
  return 0;
}

int LeagueCommandResume(const std::string& configPath, const std::string& bundleFile) {
  LeagueConfig config;
  if (!LeagueCommandConfig(configPath, config)) return 1;
  // Asked before the key is loaded, so a member gets this explanation even when its key file
  // cannot be read.
  if (!config.isHub) {
    std::fprintf(
        stderr,
        "tazvik-league: a member needs no resume: it takes its sequence from the hub's next bundle by itself\n");
    return 1;
  }
  LeagueKeyPair key;
  if (!LeagueCommandKey(config, key)) return 1;
  bool taken = false;
  uint64_t sequence = 0;
  std::string fault;
  if (!LeagueTrustResume(config, key, bundleFile, taken, sequence, fault)) {
    std::fprintf(stderr, "tazvik-league: %s\n", fault.c_str());
    return 1;
  }
  // The sequence means two things: that of the bundle taken back, or that of the kept one which
  // made taking it needless.
  if (taken) {
    std::printf("bundle sequence %llu taken back; the next pass goes on above it\n",
                static_cast<unsigned long long>(sequence));
  } else {
    std::printf("the bundle kept here, sequence %llu, is not older: nothing taken\n",
                static_cast<unsigned long long>(sequence));
  }
  return 0;
}
