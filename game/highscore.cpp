// The high-score table in "Tazvik.HiS" and the hall of fame.
#include "game/highscore.h"

#include <cstdio>

#include "door/door.h"
#include "door/input.h"
#include "door/line.h"
#include "game/areas.h"
#include "game/colours.h"
#include "game/screen.h"
#include "sys/exit.h"
#include "sys/path.h"
#include "sys/signals.h"
#include "sys/textfile.h"
#include "sys/outfile.h"
#include "sys/lock.h"

static const char kScoreFile[] = "Tazvik.HiS";
// Held while the table is read, placed and rewritten, so games ending on
// several nodes at once keep every score.
static const char kLockFile[] = "Tazvik.Lck";
static_assert(kAreaFameEntries.bottom - kAreaFameEntries.top + 1 == kHighScoreEntries, "a row per place");
static_assert(kAreaFameNameColumn + Text30::Capacity() - 1 == kAreaFameEntries.right, "the longest name fits");

void HighScoreClear(HighScoreTable& table) {
  for (HighScoreEntry& e : table.entry) e = HighScoreEntry{0, {}, {}};
}

bool HighScoreRead(RtFile& file, HighScoreTable& table) {
  HighScoreClear(table);
  for (HighScoreEntry& e : table.entry) {
    if (RtEof(file)) break;
    if (!RtReadInt(file, e.score)) return false;
    if (!RtEof(file)) e.name.len = static_cast<uint8_t>(RtReadLine(file, e.name.ch, e.name.Capacity()));
    if (!RtEof(file)) e.comment.len = static_cast<uint8_t>(RtReadLine(file, e.comment.ch, e.comment.Capacity()));
  }
  return true;
}

int HighScorePlace(const HighScoreTable& table, int32_t total) {
  int place = kHighScoreNoPlace;
  while (place > 1 && table.entry[place - 2].score < total) place--;
  return place;
}

void HighScoreInsert(HighScoreTable& table, int place, int32_t total, const Text30& name) {
  for (int i = kHighScoreEntries - 1; i >= place; i--) table.entry[i] = table.entry[i - 1];
  table.entry[place - 1] = HighScoreEntry{total, name, {}};
}

// Reads the table at path; a missing file is an empty table. False when
// a score is not a 32-bit number.
static bool ReadTable(const char* path, HighScoreTable& table) {
  HighScoreClear(table);
  RtFile file;
  if (!RtOpenRead(file, path)) return true;
  bool ok = HighScoreRead(file, table);
  RtClose(file);
  return ok;
}

// The same under a shared lock, so no rewrite is seen half done.
static bool ReadShared(const char* path, HighScoreTable& table) {
  RtFileLock shared = RtLockSharedFor(path, kLockFile);
  bool ok = ReadTable(path, table);
  RtUnlock(shared);
  return ok;
}

// The door's own table, read while no rewrite is under way (or under the
// writer's lock, already held); a malformed one is the fatal error end,
// the file left as it is.
static void LoadShared(HighScoreTable& table) {
  if (!ReadShared(kScoreFile, table)) RtFatal(kRtErrorBadNumber);
}
static void LoadLocked(HighScoreTable& table) {
  if (!ReadTable(kScoreFile, table)) RtFatal(kRtErrorBadNumber);
}

bool HighScoreLoadFrom(const char* dir, HighScoreTable& table) {
  return ReadShared(RtPathJoin(dir, kScoreFile).c_str(), table);
}

static void SaveTable(const HighScoreTable& table, bool inPlace) {
  RtOutFile out;
  RtCreateReplacing(out, kScoreFile, inPlace);
  for (const HighScoreEntry& e : table.entry) {
    RtWriteInt(out, e.score);
    RtWriteLineEnd(out);
    RtWrite(out, e.name.ch, e.name.len);
    RtWriteLineEnd(out);
    RtWrite(out, e.comment.ch, e.comment.len);
    RtWriteLineEnd(out);
  }
  RtCommit(out);
}

void HighScoreDrawPrompt() {
  DoorGotoXY(kAreaNamePrompt.left, kAreaNamePrompt.top);
  DoorSetColor(kColorNamePrompt);
  DoorWrite(Text("Please enter your name : "));
  DoorSetColor(kColorName);
}

void HighScoreDrawScore(int32_t score, int endColumn, int leftEdge, int16_t row) {
  Text20 digits = NumberText(score);
  int column = endColumn + 1 - digits.len;
  DoorGotoXY(static_cast<int16_t>(column < leftEdge ? leftEdge : column), row);
  DoorWrite(digits);
}

void HighScoreDrawEntries(const HighScoreTable& table, int newPlace) {
  for (int i = 1; i <= kHighScoreEntries; i++) {
    const HighScoreEntry& e = table.entry[i - 1];
    uint8_t color = i % 2 == 1 ? kColorEntryOdd : kColorEntryEven;
    if (i == newPlace) color |= kAttrBlink;
    DoorSetColor(color);
    int16_t row = static_cast<int16_t>(kAreaFameEntries.top + i - 1);
    if (e.score > 0) HighScoreDrawScore(e.score, kAreaFameScoreEnd, kAreaFameEntries.left, row);
    if (!e.name.Empty()) {
      DoorGotoXY(kAreaFameNameColumn, row);
      // The table is a file anyone may edit, and the viewer lists other
      // BBSes' games: a name is text, never a code.
      DoorWrite(TextPrintable(e.name));
    }
  }
}

int HighScoreStore(int32_t total, const Text30& name, HighScoreTable& table, HighScoreRewritten rewritten,
                   HighScoreEntered entered) {
  // Decided from a read first: a score that stays out makes no lock file.
  LoadShared(table);
  if (HighScorePlace(table, total) == kHighScoreNoPlace) return kHighScoreNoPlace;
  RtFileLock lock = RtLockFor(kScoreFile, kLockFile);
  LoadLocked(table);
  int place = HighScorePlace(table, total);
  if (place != kHighScoreNoPlace) {
    HighScoreInsert(table, place, total, name);
    SaveTable(table, lock.onFile);
    // Still under the lock: what two nodes derive from it cannot cross.
    if (entered) entered(table, place);
    if (rewritten) rewritten(table);
  }
  RtUnlock(lock);
  return place;
}

// The name prompt while it waits, for a caller who hangs up in the middle.
struct OpenPrompt {
  int32_t total = 0;
  const Text* name = nullptr;  // the name as it stands
  HighScoreRewritten rewritten = nullptr;
  HighScoreEntered entered = nullptr;
};
static OpenPrompt P;

void HighScoreResetForTest() { P = OpenPrompt{}; }

// Exit procedure while the prompt is open: a hang-up there keeps the
// score, under the name as it stands, as the end of the caller's time does.
static void StoreOnHangUp() {
  if (P.name == nullptr) return;
  if (DoorEndNoted() != kDoorEndHangUp && OsEndSignal() != kOsStopHangUp) return;
  HighScoreTable table;
  HighScoreStore(P.total, Text30(*P.name), table, P.rewritten, P.entered);
}

static void ListTable(const HighScoreTable& table, int newPlace) {
  ShowScreen(Text("Tazvik.Fam"));
  HighScoreDrawEntries(table, newPlace);
}

int UpdateHighScores(int32_t total, const Text30& offered, HighScoreRewritten rewritten, HighScoreEntered entered) {
  // A score that does not enter touches nothing: no lock file is made and
  // nothing is written, so a door directory the door may not write in
  // still ends every such game normally.
  HighScoreTable table;
  LoadShared(table);

  int place = HighScorePlace(table, total);
  if (place != kHighScoreNoPlace) {
    ShowScreen(Text("Tazvik.Wow"));
    HighScoreDrawPrompt();
    // The BBS's name for the caller is offered: Enter or ESC keeps it, a
    // letter typed replaces it, Backspace edits it.
    Text name(offered);
    P = OpenPrompt{total, &name, rewritten, entered};
    RtAddExitProc(StoreOnHangUp);
    DoorReadLine(name, 30, true);  // never under the lock: the caller may take minutes
    RtRemoveExitProc(StoreOnHangUp);
    P = OpenPrompt{};
    // Another node may have written the table meanwhile: placed again.
    place = HighScoreStore(total, Text30(name), table, rewritten, entered);
  }
  ListTable(table, place);
  DoorReadKeyCode();
  return place;
}
