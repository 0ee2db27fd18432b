// Games for the league's tests: records that re-play, on two small levels
// (the e2e fixtures one_food and crash, as Tazvik.1 and Tazvik.2), with
// the total a test asks for. Level 1 is cleared in two steps (right, and
// the food is eaten) in the elapsed time that gives the bonus wanted;
// level 2 ends when the caller's time runs out, after `variant` steps
// standing still, so that games of the same total are still other games.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "league/judge.h"
#include "league/packet.h"
#include "tests/support/harness.h"

// The two levels' bytes, Tazvik.1 first, and as the league holds them.
std::vector<std::vector<uint8_t>> GameLevelBytes();
LeagueLevels GameLevels();
// Tazvik.1 and Tazvik.2 in dir.
void WriteGameLevels(const TempDir& dir);

// When the tests' games end unless told: after any season a pass on the
// real clock starts (2100-01-01).
constexpr int64_t kGameEnd = 4102444800;

// Whether such a game can come to total (5 + 6000000 div an elapsed time).
bool GameTotalReachable(int32_t total);
// The record's bytes; fails the test when total cannot be reached. By
// default each name and total has a variant of its own.
std::vector<uint8_t> GameRecordBytes(const std::string& name, int32_t total, int64_t endUtc = kGameEnd, int variant = 0);
// The entry a BBS sends for it.
LeagueEntry GameEntry(const std::vector<uint8_t>& record);

// A door's table of those entries (score, name), each with its record
// beside it as a game leaves it, and the levels: what a BBS's pass reads.
void WriteGameTable(const TempDir& dir, const std::vector<std::pair<int32_t, std::string>>& entries,
                    int64_t endUtc = kGameEnd);
