// Showing the console model on the local terminal. (placeholder until drawn)
#include <cstring>
#include <unistd.h>

#include "console/console.h"
#include "console/display.h"

void ConsoleStdLinePlain(const char* line) {
  ssize_t ignored = write(1, line, strlen(line));
  ignored = write(1, "\r\n", 2);
  (void)ignored;
}
void ConsoleBeginDisplay(bool) {}
void ConsolePresent() {}
bool ConsoleShowing() { return false; }
void ConsoleAttachTerminal(int, int, int) {}
uint64_t ConsoleBytesDrawn() { return 0; }
