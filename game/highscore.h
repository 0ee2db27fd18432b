// The fifteen best scores in "Tazvik.HiS": reading, placing, the name
// prompt, the rewrite and the hall-of-fame listing. Several nodes may share
// one directory: the table is read, placed and rewritten under a lock, and
// replaced whole, never half-written.
#pragma once
#include <cstdint>

#include "sys/textfile.h"
#include "text/text.h"

constexpr int kHighScoreEntries = 15;
// The place of a total that does not enter the table.
constexpr int kHighScoreNoPlace = kHighScoreEntries + 1;

struct HighScoreEntry {
  int32_t score;
  Text30 name;
  Text80 comment;
};

struct HighScoreTable {
  HighScoreEntry entry[kHighScoreEntries];  // entry[0] is place 1
};

// Every entry empty: what a missing file reads as.
void HighScoreClear(HighScoreTable& table);
// Reads a table from an open file (entries the file lacks stay empty).
// False when a score is not a 32-bit number.
bool HighScoreRead(RtFile& file, HighScoreTable& table);
// Reads the table of the door directory dir under the lock the game's
// writers respect (for programs beside the door). A missing file is an
// empty table; false when a score is not a 32-bit number.
bool HighScoreLoadFrom(const char* dir, HighScoreTable& table);
// The place (1..15) the total takes, 16 when it does not enter.
int HighScorePlace(const HighScoreTable& table, int32_t total);
void HighScoreInsert(HighScoreTable& table, int place, int32_t total, const Text30& name);
// The name prompt over "Tazvik.Wow", leaving the colour of the typed name.
void HighScoreDrawPrompt();
// A score right-aligned to end in column endColumn on row, in the colour
// set; a ten-digit one starts at leftEdge and runs one column on.
void HighScoreDrawScore(int32_t score, int endColumn, int leftEdge, int16_t row);
// The fifteen entries over the hall-of-fame screen (kAreaFameEntries), the
// entry at newPlace blinking (16: none).
void HighScoreDrawEntries(const HighScoreTable& table, int newPlace);
// Told of every rewrite while the lock is still held, so what the program
// around the game derives from the table (the bulletins) is written by one
// node at a time; the table itself knows nothing of it. nullptr: nothing.
using HighScoreRewritten = void (*)(const HighScoreTable& table);
// Told of the place the game's own total took, under the lock right after
// the rewrite and before `rewritten`, so that what belongs to that entry
// (its game's record) is tied to it by the same lock. nullptr: nothing.
using HighScoreEntered = void (*)(const HighScoreTable& table, int place);
// Under the lock: reads the table into `table`, places the total and, when
// it enters, inserts it under the name, rewrites the file and calls
// `entered` and `rewritten`. The place, 16 when it does not enter. A
// malformed or unwritable file is a fatal end.
int HighScoreStore(int32_t total, const Text30& name, HighScoreTable& table, HighScoreRewritten rewritten,
                   HighScoreEntered entered = nullptr);
// The whole hall-of-fame step; returns the place the total took (16: none).
// The name prompt starts from `offered`, the caller's name from the drop
// file (empty without one).
int UpdateHighScores(int32_t total, const Text30& offered, HighScoreRewritten rewritten,
                     HighScoreEntered entered = nullptr);
// Tests: no name prompt open.
void HighScoreResetForTest();
