// The fifteen best scores in "Tazvik.HiS": reading, placing, the name
// prompt, the rewrite and the hall-of-fame listing. Several nodes may share
// one directory: the table is read, placed and rewritten under a lock, and
// replaced whole, never half-written.
#pragma once
#include <cstdint>

#include "sys/runtime.h"
#include "text/text.h"

constexpr int kHighScoreEntries = 15;

struct HighScoreEntry {
  int32_t Score;
  Text30 Name;
  Text80 Comment;
};

struct HighScoreTable {
  HighScoreEntry entry[kHighScoreEntries];  // entry[0] is place 1
};

// Reads a table from an open file (entries the file lacks stay empty).
// False when a score is not a 32-bit number.
bool HighScoreRead(RtFile& file, HighScoreTable& table);
// The place (1..15) the total takes, 16 when it does not enter.
int HighScorePlace(const HighScoreTable& table, int32_t total);
void HighScoreInsert(HighScoreTable& table, int place, int32_t total, const Text30& name);
void UpdateHighScores(int32_t total);
