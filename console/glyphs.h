// Internal to console/: what its files share below the public header.
#pragma once
#include <cstdint>

// Code page 437 as UTF-8; NUL, blank and 0xFF are a blank.
extern const char* const kConsoleGlyphs[256];

// The model back to its first state: blank, cursor home, attribute 7.
void ConsoleResetModel();
