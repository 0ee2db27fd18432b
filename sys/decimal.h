// Whole numbers as decimal text, written by hand rather than by the C
// library so that a signal handler and the exit path may use it too.
#pragma once
#include <cstdint>

// The longest text a number takes: "-9223372036854775808".
constexpr int kRtDecimalMax = 20;

// Writes value in decimal to out, zero-filled to at least width digits,
// with no NUL; returns the length (room: kRtDecimalMax, or width + 1).
// Signal-safe.
int RtDecimal(char* out, int64_t value, int width = 1);
