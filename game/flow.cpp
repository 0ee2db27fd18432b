// One whole game: opening screen, the numbered levels, game over.
#include "game/flow.h"

#include "door/door.h"
#include "door/input.h"
#include "game/areas.h"
#include "game/board.h"
#include "game/colours.h"
#include "game/highscore.h"
#include "game/play.h"
#include "game/recording.h"
#include "game/records.h"
#include "game/result.h"
#include "game/rules.h"
#include "game/screen.h"
#include "sys/os.h"
#include "sys/textfile.h"

// The score as it stands, read by the sysop's log at any end.
static volatile int32_t gTotal = 0;
static int32_t gLevelPoints = 0;  // filled by PlayLevel as food is eaten
static void (*gNote)(const char* line) = nullptr;  // the setup's, for KeepRecord

int32_t GameScore() { return RulesAddScore(gTotal, gLevelPoints); }

void FlowResetForTest() {
  gTotal = 0;
  gLevelPoints = 0;
  gNote = nullptr;
}

static Text LevelName(int16_t level) {
  Text name("Tazvik.");
  name.Append(NumberText(level));
  return name;
}

// The place the game's total took in the table, under the table's lock:
// the game's record beside it, and no record of an entry that is gone.
static void KeepRecord(const HighScoreTable& table, int place) {
  const HighScoreEntry& entry = table.entry[place - 1];
  std::vector<uint8_t> bytes;
  if (!RecordingBytes(entry.name, entry.score, bytes)) bytes.clear();
  std::string failed = RecordsKeep(table, bytes);
  if (!failed.empty() && gNote) gNote(failed.c_str());
}

// The first line of the recording, up to CR or SUB, at most 255 keys.
static void StuffRecording() {
  RtFile file;
  if (!RtOpenRead(file, "Tazvik.Rec")) return;
  Text keys;
  keys.len = static_cast<uint8_t>(RtReadLine(file, keys.ch, 255));
  RtClose(file);
  DoorStuffKeys(keys);
}

void FlowDrawScoreBox(int32_t total) {
  const ScreenArea& box = kAreaScoreBox;
  const int width = box.right - box.left + 1;
  Text score(" Your score : ");
  score.Append(NumberText(total));
  const int hintRow = box.top + 3;
  DoorSetColor(kColorScoreBox);
  for (int row = box.top; row <= box.bottom; row++) {
    if (row == hintRow) DoorSetColor(kColorScoreBoxKey);
    DoorGotoXY(static_cast<int16_t>(box.left), static_cast<int16_t>(row));
    DoorWrite(PadBlanks(row == box.top + 1 ? score : Text(), width));
  }
  DoorGotoXY(static_cast<int16_t>(box.left + 3), static_cast<int16_t>(hintRow));
  DoorWrite(Text("Press any key..."));
}

// The end of a caller's time: the score kept (never in a demonstration)
// and a short notice on a clean screen for the BBS to go on from.
static void EndOnTimeUp(const GameSetup& setup, int32_t total, bool stored, int place) {
  if (!stored && !setup.demo) {
    HighScoreTable table;
    place = HighScoreStore(total, setup.callerName, table, setup.tableRewritten, KeepRecord);
  }
  Text score("Your score: ");
  score.Append(NumberText(total));
  if (!setup.demo && place <= kHighScoreEntries) {
    score.Append(", place ");
    score.Append(NumberText(place));
    score.Append(" in the hall of fame.");
  }
  FlowEndOnTimeUp(score);
}

void FlowEndOnTimeUp(const Text& line) {
  DoorSetColor(kColorNotice);
  DoorClrScr();
  DoorGotoXY(1, 1);
  DoorWrite(Text("Your time for this call is up."));
  if (!line.Empty()) {
    DoorGotoXY(1, 2);
    DoorWrite(line);
  }
  DoorGotoXY(1, 4);
  DoorNoteEnd(kDoorEndTimeUp);
}

static void ShowGameOver(int32_t total) {
  ShowScreen(Text("Tazvik.GOv"));
  FlowDrawScoreBox(total);
}

void RunGame(const GameSetup& setup) {
  gTotal = 0;
  gLevelPoints = 0;
  gNote = setup.note;
  ShowScreen(Text("Tazvik.Ope"));
  DoorReadKeyCode();
  int16_t level = 1;
  int32_t cleared = 0;
  int32_t pace = RulesPaceOfLevel(cleared);
  if (setup.demo) {
    StuffRecording();
  } else {
    RecordingBegin(OsUnixTime());
  }

  bool crashed = false;
  while (!crashed && !DoorAborted()) {
    if (!LoadLevel(LevelName(level))) {
      level = 1;
      if (!LoadLevel(LevelName(level))) {
        DoorNoteEnd(kDoorEndNoLevel);
        return;
      }
    }
    char path[256];
    TextToCString(LevelName(level), path);
    RecordingLevel(level, path, pace);
    int32_t elapsed = 0;
    crashed = PlayLevel(pace, gLevelPoints, elapsed);
    const int32_t points = gLevelPoints;
    gTotal = RulesAddScore(gTotal, points);
    gLevelPoints = 0;
    if (!crashed && !DoorAborted()) {
      // A level can be cleared before the clock moves; it still earns the top bonus.
      int32_t bonus = RulesBonus(elapsed);
      gTotal = RulesAddScore(gTotal, bonus);
      RecordingLevelEnd(elapsed, points, bonus, kRecordCleared);
      ShowLevelResult(points, elapsed, bonus, gTotal);
      level++;
      pace = RulesPaceOfLevel(++cleared);
    } else {
      RecordingLevelEnd(elapsed, points, 0, crashed ? kRecordCrashed : kRecordStopped);
    }
  }
  RecordingEnd(OsUnixTime());

  if (DoorTimeIsUp()) return EndOnTimeUp(setup, gTotal, false, kHighScoreNoPlace);
  if (DoorAborted() || setup.demo) {
    DoorNoteEnd(DoorAborted() ? kDoorEndQuit : kDoorEndDemo);
    return;
  }
  ShowGameOver(gTotal);
  DoorReadKeyCode();
  if (DoorTimeIsUp()) return EndOnTimeUp(setup, gTotal, false, kHighScoreNoPlace);
  int place = UpdateHighScores(gTotal, setup.callerName, setup.tableRewritten, KeepRecord);
  // The time may run out at the name prompt (the name as it was before
  // is stored) or over the hall of fame.
  if (DoorTimeIsUp()) return EndOnTimeUp(setup, gTotal, true, place);
  if (setup.afterHallOfFame && !DoorAborted()) {
    setup.afterHallOfFame();
    if (DoorTimeIsUp()) return EndOnTimeUp(setup, gTotal, true, place);
  }
  DoorNoteEnd(kDoorEndGameOver);
}
