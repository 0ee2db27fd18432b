// What the league's tests share: key pairs that are the same in every run.
#pragma once
#include <cstdint>

#include "league/keys.h"

// The key pair grown from a seed whose first byte is `seed`, the rest 0.
LeagueKeyPair SeededKeys(uint8_t seed);
