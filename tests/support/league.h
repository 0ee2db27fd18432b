// What the league's tests share: key pairs that are the same in every run,
// and the names a hostile sysop or hub would sign.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "league/keys.h"
#include "league/packet.h"

// The key pair grown from a seed whose first byte is `seed`, the rest 0.
LeagueKeyPair SeededKeys(uint8_t seed);
// A BBS of a roster as a bundle lists it, under keys' public key.
LeagueRosterMember RosterMember(const LeagueAddress& address, const char* bbs, const LeagueKeyPair& keys);

// A name that a terminal would act on or that would split a line of the
// door's files, as it is signed, and as it must be shown (every control
// byte a blank). control is the first control byte.
struct LeagueHostileName {
  const char* label;
  std::string bytes;
  std::string shown;
  uint8_t control;
};
std::vector<LeagueHostileName> LeagueHostileNames();
