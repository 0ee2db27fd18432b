// Internal to console/: the part that shows the model on the terminal.
#pragma once
#include <cstdint>

// Code page 437 as UTF-8; NUL, blank and 0xFF are a blank.
extern const char* const kConsoleGlyphs[256];

// Writes the line plainly to standard output while the model is not shown.
void ConsoleStdLinePlain(const char* line);
// Forgets the terminal: nothing is shown until attached or begun again.
void ConsoleDisplayResetForTest();
