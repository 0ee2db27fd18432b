// The league benchmarks' games: the bot's ten-level game on the shipped
// levels (tests/support/player), played once, and copies of it that stand
// still a few steps longer at the start of level 1, so each is a game of
// its own (its own moves, elapsed time and total) that re-plays against
// the shipped levels. Their records end in the year 2100, after any
// season a pass starts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int64_t kBenchGameEnd = 4102444800;

// The shipped level files copied into dir.
void BenchCopyLevels(const std::string& dir);
// The record of the bot's game standing still `wait` steps more before
// its first turn, under name.
std::vector<uint8_t> BenchGame(int wait, const std::string& name);
// Its total, as the table holds it.
int32_t BenchGameTotal(const std::vector<uint8_t>& record);
