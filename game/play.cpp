// Level play: the step loop on the rules of game/rules.h, the crash
// animation, the quit prompt and the stopwatch.
#include "game/play.h"

#include "door/door.h"
#include "door/input.h"
#include "game/board.h"
#include "game/colours.h"
#include "game/recording.h"
#include "game/rules.h"
#include "sys/os.h"
#include "text/text.h"

constexpr int32_t kHundredthsPerDay = 8640000;
constexpr int16_t kWarningRow = 25;  // below the playfield: nothing to cover
constexpr int16_t kPromptRow = 24;   // the quit question, over the playfield's last row

// The time of day: in tests the manual clock's (sys/os.h).
int32_t ClockNow() {
  int h, m, s, c;
  OsTimeOfDay(h, m, s, c);
  return h * 360000 + m * 6000 + s * 100 + c;
}

int32_t ClockSince(int32_t stamp) {
  int32_t now = ClockNow();
  int32_t elapsed = now - stamp;
  if (now < stamp) elapsed += kHundredthsPerDay;
  return elapsed;
}

void CrashAnimation(int16_t column, int16_t row) {
  for (uint8_t color = kDarkGray; color <= kWhite; color++) {
    DoorSetColor(color);
    DoorGotoXY(column, row);
    DoorWrite(Text("OO"));
    OsSleep(50);
    DoorWrite(Text("\bo"));
    OsSleep(50);
    DoorWrite(Text("\b\boo"));
    OsSleep(50);
    DoorWrite(Text("\b\boO"));
    OsSleep(50);
    DoorWrite(Text("\b\bOO"));
    OsSleep(50);
  }
}

// The level in play, and the tests' look at each step. Main thread only.
struct Play {
  RulesLevel level;
  void (*stepHook)(int32_t step);
};
static Play P;

void PlaySetStepHook(void (*hook)(int32_t step)) { P.stepHook = hook; }

// Where a level's keys come from: the caller (each key taken handed to
// the recording), or a recorded level.
struct KeySource {
  PlayScript* script;  // nullptr: the caller
  int32_t step;        // the step being played, from 1; 0 outside a level
};

// The next key at the open quit prompt; false when a recorded level has
// none left at this step (the caller's time ran out at the prompt).
static bool PromptKey(KeySource& from, RulesKey& key) {
  if (from.script == nullptr) {
    key = RulesKeyOf(DoorReadKeyCode());
    // The ESC an aborted door answers with is no key taken.
    if (from.step > 0 && !DoorAborted()) RecordingKey(from.step, key);
    return true;
  }
  RecordKeys& keys = from.script->keys;
  if (!keys.has || keys.step != from.step) return false;
  key = keys.key;
  RecordNextKey(keys);
  return true;
}

// The question, keys read until Y or N, the row under it put back from
// the Board. True for Y.
static bool AskQuit(KeySource& from, RulesLevel* level) {
  DoorGotoXY(1, kPromptRow);
  DoorSetColor(kColorPrompt);
  DoorWrite(Text("Do you really want do quit Tazvik (Y/N) ?"));
  DoorClrEol();
  RulesKey key = kRulesKeyOther;
  bool closed = false;
  do {
    if (!PromptKey(from, key)) break;
    closed = level != nullptr ? RulesAnswer(*level, key) : key == kRulesKeyYes || key == kRulesKeyNo;
  } while (!closed && !DoorAborted());
  DoorGotoXY(1, kPromptRow);
  DoorSetColor(kColorField);
  DrawBoardRow(BoardRowAt(kPromptRow));
  return closed && key == kRulesKeyYes;
}

bool ConfirmQuit() {
  KeySource from{nullptr, 0};
  return AskQuit(from, nullptr);
}

static void DrawAt(const RulesCell& cell, const char* text) {
  DoorGotoXY(static_cast<int16_t>(2 * cell.column - 1), cell.row);
  DoorWrite(Text(text));
}

// The caller's time running short, told on the row below the playfield;
// the snake's colour is set again for the step's drawing.
static void WarnTimeLeft() {
  int32_t minutes = DoorTakeTimeWarning();
  if (minutes == 0) return;
  Text text(NumberText(minutes));
  text.Append(minutes == 1 ? " minute left for this call" : " minutes left for this call");
  DoorGotoXY(1, kWarningRow);
  DoorSetColor(kColorWarning);
  DoorWrite(PadBlanks(text, 40));
  DoorSetColor(kColorSnake);
}

// The step loop of PlayLevel and PlayLevelScripted.
static bool Play(PlayScript* script, int32_t pace, int32_t& points, int32_t& elapsed) {
  RulesLevel& level = P.level;
  BoardSetCell(2, 2, kCellSnake);
  RulesStart(level, BoardRows());
  DoorGotoXY(3, 2);
  DoorSetColor(kColorSnake);
  DoorWrite(Text("{}"));

  int32_t start = ClockNow();
  points = 0;
  pace = RulesStepPace(pace);
  DoorSetColor(kColorSnake);
  KeySource from{script, 0};

  do {
    int32_t sleep = pace;
    if (script != nullptr) {
      if (!script->beforeStep(pace, sleep)) break;
    } else if (P.stepHook != nullptr) {
      P.stepHook(from.step + 1);
    }
    OsSleep(sleep);
    DoorCheckTimeUp();
    WarnTimeLeft();
    from.step++;
    DoorEndIfCallerGone();
    DoorCheckTimeUp();
    DoorTraceKeepUp();
    RulesKey key = kRulesNoKey;
    if (script != nullptr) {
      if (script->keys.has && script->keys.step == from.step) {
        key = script->keys.key;
        RecordNextKey(script->keys);
      }
    } else if (DoorKeysWaiting() > 0 && !DoorAborted()) {
      // Once the time is up DoorReadKey answers ESC: not a quit request.
      key = RulesKeyOf(DoorReadKeyCode());
      if (!DoorAborted()) RecordingKey(from.step, key);
    } else {
      // A caller who walked away must not hold the node with a snake at rest.
      DoorCheckIdle();
    }
    const RulesStepped stepped = RulesStep(level, key);
    if (stepped.prompt) {
      // An abort raised by the input side while the prompt waited stays raised.
      if (AskQuit(from, &level) && script == nullptr) DoorSetAbort(true);
      DoorSetColor(kColorSnake);
    }
    if (stepped.what == kRulesStood) continue;

    DrawAt(stepped.head, "{}");
    if (stepped.what == kRulesCrashed) {
      // Keys pressed in panic during the animation must not dismiss the
      // game-over box unseen or fill the name.
      DoorEndIfCallerGone();
      DoorCheckTimeUp();
      int16_t typedBefore = DoorKeysWaiting();
      CrashAnimation(static_cast<int16_t>(2 * stepped.head.column - 1), stepped.head.row);
      DoorDropKeysAfter(typedBefore);
    }
    if (stepped.what == kRulesAte) {
      points = level.points;
    } else {
      DrawAt(stepped.tail, "  ");
      BoardSetCell(stepped.tail.column, stepped.tail.row, kCellOpen);
    }
    BoardSetCell(stepped.head.column, stepped.head.row, kCellSnake);
  } while (!RulesEnded(level) && !DoorAborted() && (script == nullptr || from.step < script->steps));

  if (script == nullptr) RecordingSteps(from.step);
  elapsed = ClockSince(start);
  return level.crashed;
}

bool PlayLevel(int32_t pace, int32_t& points, int32_t& elapsed) { return Play(nullptr, pace, points, elapsed); }

bool PlayLevelScripted(PlayScript& script, int32_t pace, int32_t& points, int32_t& elapsed) {
  return Play(&script, pace, points, elapsed);
}
