// Fixed key pairs for the league's tests.
#include "tests/support/league.h"

LeagueKeyPair SeededKeys(uint8_t seed) {
  uint8_t s[32] = {};
  s[0] = seed;
  LeagueKeyPair pair;
  LeagueKeysStart();
  LeagueKeyFromSeed(s, pair);
  return pair;
}
