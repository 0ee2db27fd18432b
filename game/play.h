// Level play: the snake stepping at its pace through the loaded Board,
// steered by queued keys, with the crash animation, the quit prompt and the
// stopwatch in hundredths of a second since midnight. The rules are
// game/rules.h's; this loop sleeps, reads the keys, draws what each step
// did and hands every key it takes to the game's recording. A recorded
// level plays back through the same loop, its keys taken at their steps.
#pragma once
#include <cstdint>

#include "game/record.h"

// Plays the loaded level. Points: 5 per food eaten; elapsed: hundredths.
// True when the snake crashed.
bool PlayLevel(int32_t pace, int32_t& points, int32_t& elapsed);
void CrashAnimation(int16_t column, int16_t row);
// The Y/N question on the prompt row; true for Y.
bool ConfirmQuit();
// The stopwatch: hundredths since midnight, and since a stamp of it
// (across midnight too).
int32_t ClockNow();
int32_t ClockSince(int32_t stamp);

// A recorded level played back on the loaded Board: the keys at their
// steps instead of the caller's (who is never asked to quit), for the
// level's steps at the most. Before each step, beforeStep gets the pace
// and sets the sleep (shorter to play faster); false stops the level
// there. It is where a viewer reads the caller's own keys.
struct PlayScript {
  RecordKeys keys;
  int32_t steps = 0;
  bool (*beforeStep)(int32_t pace, int32_t& sleepMs) = nullptr;
};
// As PlayLevel; crashed as recorded. Leaves the door's abort alone.
bool PlayLevelScripted(PlayScript& script, int32_t pace, int32_t& points, int32_t& elapsed);

// Tests and the benchmarks' player: called at the start of every step of
// PlayLevel, before its sleep, with the step's number (from 1); nullptr:
// nothing.
void PlaySetStepHook(void (*hook)(int32_t step));
