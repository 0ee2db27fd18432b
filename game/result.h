// The level result box drawn over the cleared playfield.
#pragma once
#include <cstdint>

void ShowLevelResult(int32_t points, int32_t elapsed, int32_t bonus, int32_t total);
// The box alone, no key awaited (a recorded game played back).
void DrawLevelResult(int32_t points, int32_t elapsed, int32_t bonus, int32_t total);
