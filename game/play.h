// Level play: the snake stepping at its pace through the loaded Board,
// steered by queued keys, with the crash animation, the quit prompt and the
// stopwatch in hundredths of a second since midnight. The rules are
// game/rules.h's; this loop sleeps, reads the keys and draws what each
// step did.
#pragma once
#include <cstdint>

// Plays the loaded level. Points: 5 per food eaten; elapsed: hundredths.
// True when the snake crashed.
bool PlayLevel(int32_t pace, int32_t& points, int32_t& elapsed);
void CrashAnimation(int16_t column, int16_t row);
// The Y/N question on the prompt row; true for Y.
bool ConfirmQuit();
int32_t ClockNow();
int32_t ClockSince(int32_t stamp);
// Tests: the time of day comes from this function instead (nullptr: the
// real clock). It fills hours, minutes, seconds, hundredths.
void ClockSetSource(void (*source)(int&, int&, int&, int&));
