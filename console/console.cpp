// The console model: cells, cursor and teletype writing.
#include "console/console.h"

#include <cstring>

#include "console/glyphs.h"
#include "text/codes.h"

// All of the screen model lives here. Main thread only: the reader
// thread never draws.
struct ConsoleModel {
  ConsoleCell cells[kConsoleRows][kConsoleColumns];
  int column;  // 1-based
  int row;     // 1-based
  uint8_t attr = 7;
  uint32_t scrolls;
};
static ConsoleModel C;

void ConsoleSetAttr(uint8_t attr) { C.attr = attr; }
uint8_t ConsoleCurrentAttr() { return C.attr; }

static void BlankRow(int row) {
  for (int x = 0; x < kConsoleColumns; x++) C.cells[row - 1][x] = {' ', C.attr};
}

void ConsoleResetModel() {
  C.attr = 7;
  for (int r = 1; r <= kConsoleRows; r++) BlankRow(r);
  C.column = 1;
  C.row = 1;
  C.scrolls = 0;
}

static void ScrollUp() {
  C.scrolls++;
  memmove(&C.cells[0][0], &C.cells[1][0], sizeof(ConsoleCell) * kConsoleColumns * (kConsoleRows - 1));
  BlankRow(kConsoleRows);
}

static void NextRow() {
  if (C.row < kConsoleRows) {
    C.row++;
  } else {
    ScrollUp();
  }
}

void ConsoleWrite(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    uint8_t b = bytes[i];
    switch (b) {
      case kBs:  // from column 1 back to column 80 of the same row
        C.column = C.column > 1 ? C.column - 1 : kConsoleColumns;
        break;
      case kBel:  // silent
        break;
      case kCr:
        C.column = 1;
        break;
      case kLf:
        NextRow();
        break;
      default:
        C.cells[C.row - 1][C.column - 1] = {b, C.attr};
        if (++C.column > kConsoleColumns) {
          C.column = 1;
          NextRow();
        }
        break;
    }
  }
}

void ConsoleClear() {
  for (int r = 1; r <= kConsoleRows; r++) BlankRow(r);
  C.column = 1;
  C.row = 1;
}

void ConsoleClearEol() {
  for (int x = C.column; x <= kConsoleColumns; x++) C.cells[C.row - 1][x - 1] = {' ', C.attr};
}

void ConsoleGoto(int column, int row) {
  if (column < 1 || column > kConsoleColumns || row < 1 || row > kConsoleRows) return;
  C.column = column;
  C.row = row;
}

int ConsoleWhereX() { return C.column; }
int ConsoleWhereY() { return C.row; }

uint32_t ConsoleScrolls() { return C.scrolls; }

ConsoleCell ConsoleCellAt(int column, int row) { return C.cells[row - 1][column - 1]; }

void ConsoleTakeSnapshot(ConsoleSnapshot& shot) {
  memcpy(shot.cells, C.cells, sizeof C.cells);
  shot.column = C.column;
  shot.row = C.row;
  shot.attr = C.attr;
  shot.scrolls = C.scrolls;
}

void ConsoleRestoreSnapshot(const ConsoleSnapshot& shot) {
  memcpy(C.cells, shot.cells, sizeof C.cells);
  C.column = shot.column;
  C.row = shot.row;
  C.attr = shot.attr;
  C.scrolls = shot.scrolls;
}
