// Internal to console/: the part that shows the model on the terminal.
#pragma once

// Writes the line plainly to standard output while the model is not shown.
void ConsoleStdLinePlain(const char* line);
