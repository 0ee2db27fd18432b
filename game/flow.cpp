// One whole game: opening screen, the numbered levels, game over.
#include "game/flow.h"

#include "door/door.h"
#include "door/input.h"
#include "game/board.h"
#include "game/highscore.h"
#include "game/play.h"
#include "game/result.h"
#include "game/screen.h"
#include "sys/runtime.h"

bool DemoMode = false;

constexpr int32_t kStartPace = 100;
constexpr int32_t kPaceStep = 10;
constexpr int32_t kBonusBase = 6000000;

// Scores are 32-bit and wrap rather than overflow.
static int32_t AddScore(int32_t total, int32_t amount) {
  return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(amount));
}

static Text LevelName(int16_t level) {
  Text name("Tazvik.");
  name.Append(NumberText(level));
  return name;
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

static void ShowGameOver(int32_t total) {
  ShowScreen(Text("Tazvik.GOv"));
  Text score(" Your score : ");
  score.Append(NumberText(total));
  const Text blank = PadBlanks(Text(), 30);
  DoorSetColor(63);
  DoorGotoXY(3, 2);
  DoorWrite(blank);
  DoorGotoXY(3, 3);
  DoorWrite(PadBlanks(score, 30));
  DoorGotoXY(3, 4);
  DoorWrite(blank);
  DoorSetColor(62);
  DoorGotoXY(3, 5);
  DoorWrite(blank);
  DoorGotoXY(3, 6);
  DoorWrite(blank);
  DoorGotoXY(6, 5);
  DoorWrite(Text("Press any key..."));
}

void RunGame() {
  ShowScreen(Text("Tazvik.Ope"));
  DoorReadKey();
  int16_t level = 1;
  int32_t total = 0;
  int32_t pace = kStartPace;
  if (DemoMode) StuffRecording();

  bool crashed;
  do {
    if (!LoadLevel(LevelName(level))) {
      level = 1;
      if (!LoadLevel(LevelName(level))) return;
    }
    int32_t points = 0, elapsed = 0;
    crashed = PlayLevel(pace, points, elapsed);
    total = AddScore(total, points);
    if (!crashed && !AbortFlag) {
      // A level can be cleared before the clock moves; it still earns the top bonus.
      int32_t bonus = kBonusBase / (elapsed > 0 ? elapsed : 1);
      total = AddScore(total, bonus);
      ShowLevelResult(points, elapsed, bonus, total);
      level++;
      if (pace > 0) pace -= kPaceStep;
    }
  } while (!crashed && !AbortFlag);

  if (AbortFlag || DemoMode) return;
  ShowGameOver(total);
  DoorReadKey();
  UpdateHighScores(total);
}
