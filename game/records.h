// The hall of fame's records (docs/record-format.md): "<digest>.tzr"
// files beside the table's real file, where the bulletins go. A record
// belongs to the entry whose total and name it holds, one record to an
// entry: entries taken from place 1 down, records in the order of their
// file names. So an entry edited by hand finds none, and a record only
// ever stands for a score its game reached. Records are written and
// removed only under the table's lock, right after a rewrite; what is on
// disk then is the records of the table's entries and no other. Nothing
// here ends the program.
#pragma once
#include <string>
#include <vector>

#include "game/highscore.h"
#include "game/record.h"

// The directory of the real file behind dir's "Tazvik.HiS" (the target's
// when the table is a symlink to a shared one).
std::string RecordsDirOf(const std::string& dir);

// The record of each place (entry[0] is place 1); path empty: none.
struct RecordsFound {
  std::string path[kHighScoreEntries];
  GameRecord record[kHighScoreEntries];
};
// Reads the records in recordsDir and ties them to the table's entries.
// A file that is not a well-formed record under its own digest's name
// belongs to no entry.
void RecordsAttach(const HighScoreTable& table, const std::string& recordsDir, RecordsFound& out);

// Under the table's lock, right after its rewrite: keeps bytes (when any)
// as a record beside the table, then removes every record that belongs to
// no entry. What could not be done, as one line for the sysop's log; ""
// when everything was.
std::string RecordsKeep(const HighScoreTable& table, const std::vector<uint8_t>& bytes);
