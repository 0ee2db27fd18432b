// Fixed key pairs for the league's tests.
#include "tests/support/league.h"

#include <cstring>

LeagueKeyPair SeededKeys(uint8_t seed) {
  uint8_t s[32] = {};
  s[0] = seed;
  LeagueKeyPair pair;
  LeagueKeysStart();
  LeagueKeyFromSeed(s, pair);
  return pair;
}

LeagueRosterMember RosterMember(const LeagueAddress& address, const char* bbs, const LeagueKeyPair& keys) {
  LeagueRosterMember m;
  m.address = address;
  m.bbs = Text30(bbs);
  memcpy(m.key, keys.publicKey, kLeagueKeyBytes);
  return m;
}

std::vector<LeagueHostileName> LeagueHostileNames() {
  using namespace std::string_literals;
  return {
      {"a screen wipe and a jump home", "\x1b[2J\x1b[1;1H PWNED", " [2J [1;1H PWNED", 0x1B},
      {"a clipboard write", "\x1b]52;c;cm0gLXJmIH4=\x07!", " ]52;c;cm0gLXJmIH4= !", 0x1B},
      {"the cursor five rows up", "\x1b[5AUp", " [5AUp", 0x1B},
      {"a device control string", "\x1bPq#0;2;0;0;0\x1b\\", " Pq#0;2;0;0;0 \\", 0x1B},
      {"an AVATAR code", "\x16\x08\x05" "AV", "   AV", 0x16},
      {"rows forged by CR LF", "x\r\nHub BBS\r\n2000000000\r\nHank", "x  Hub BBS  2000000000  Hank", 0x0D},
      {"NUL and DEL", "a\x7f\0b"s, "a  b", 0x7F},
  };
}
