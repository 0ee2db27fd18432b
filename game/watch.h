// The door as a viewer (WATCH on its command line): the hall of fame's
// games that have a record, listed over "Tazvik.Fam"; the caller picks one
// and watches it as it was played, at its pace. While a game plays a key
// plays it faster (twice, up to sixteen times), "-" slower again, ESC
// leaves it for the list; ESC at the list leaves the door. The caller's
// time and idle limits hold as in a game. A watched game never touches
// the table, the bulletins or the records. Main thread only.
#pragma once

// The viewer from its list to the caller's leaving; notes why it ended.
void WatchRun();
// The viewer's keys on the list's last row (kAreaWatchKeys).
void WatchDrawKeys();
