// The door as a viewer (WATCH on its command line): the hall of fame's
// games that have a record, listed over "Tazvik.Fam", and, where the
// program around the game offers one (the league's standings), a second
// list of games played elsewhere; L and H switch between them. The caller
// picks one and watches it as it was played, at its pace, on the levels
// it was played on. While a game plays a key plays it faster (twice, up
// to sixteen times), "-" slower again, ESC leaves it for the list; ESC at
// the list leaves the door. The caller's time and idle limits hold as in
// a game. A watched game never touches the table, the bulletins or the
// records. Main thread only.
#pragma once
#include <functional>
#include <string>

#include "game/highscore.h"
#include "game/record.h"

// A list of games besides the hall of fame's: the record of each place
// (path empty: none; entry 0 is place 1), the directory of the level
// files they were played on, and the list drawn with one place picked
// (its names drawn printable, as the hall of fame's are).
struct WatchShelf {
  std::string levelsDir;
  std::string path[kHighScoreEntries];
  GameRecord record[kHighScoreEntries];
  std::function<void(int place)> draw;
};

// What the program around the viewer adds to it; nullptr: nothing.
struct WatchSetup {
  // Fills the league's games; false when there are none to offer now.
  bool (*league)(WatchShelf& shelf) = nullptr;
};

// The viewer from its list to the caller's leaving; notes why it ended.
void WatchRun(const WatchSetup& setup = WatchSetup{});
// The viewer's keys on the list's last row (kAreaWatchKeys): with
// another list to switch to, its key (L for the league's, H for the hall
// of fame's; 0: none).
void WatchDrawKeys(char other = 0);
