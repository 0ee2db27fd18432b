// The level reader over any file content, then the drawing of the rows.
//
// Checked: at most 24 lines; every row at most 40 cells of blank, "." or
// "#" with NUL past its length; rows the file does not reach empty; each
// row equal to the file's line under the line rules (compared with an
// unbuffered model, so the reader's 4096-byte refills are covered by
// inputs past that size); and every row drawn as two-column cells, in
// either code set, without scrolling the screen.
#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "door/door.h"
#include "door/mirror.h"
#include "fuzz/fuzz_support.h"
#include "game/board.h"
#include "sys/textfile.h"

static RtFile File;  // 4 KiB buffer: not on the stack

static void CheckRow(const BoardRow& row) {
  FUZZ_CHECK(row.len <= kBoardColumns);
  for (int i = 0; i < row.len; i++) {
    uint8_t cell = row.ch[i];
    FUZZ_CHECK(cell == kCellOpen || cell == kCellFood || cell == kCellWall);
  }
  for (int i = row.len; i < kBoardColumns; i++) FUZZ_CHECK(row.ch[i] == 0);
}

// The screen after drawing every row at its place: two cells per board
// cell, in the field or food colour, and nothing past the row's length
// but the cleared rest of the line.
static void CheckDrawn(DoorTermMode termMode) {
  ConsoleResetForTest();
  MirrorReset();
  DoorConnect(0);
  DoorSetTermMode(termMode);
  for (int r = 1; r <= kBoardRows; r++) {
    DoorGotoXY(1, static_cast<int16_t>(r));
    DrawBoardRow(BoardRowAt(r));
  }
  DoorSetTermMode(kDoorAnsi);
  FUZZ_CHECK(ConsoleScrolls() == 0);
  FUZZ_CHECK(!MirrorMidCode());
  for (int r = 1; r <= kBoardRows; r++) {
    const BoardRow& row = BoardRowAt(r);
    for (int c = 1; c <= kBoardColumns; c++) {
      ConsoleCell left = ConsoleCellAt(2 * c - 1, r);
      ConsoleCell right = ConsoleCellAt(2 * c, r);
      if (c > row.len) {
        FUZZ_CHECK(left.ch == ' ' && right.ch == ' ');
      } else if (row.ch[c - 1] == kCellFood) {
        FUZZ_CHECK(left.ch == '<' && right.ch == '>' && left.attr == 12 && right.attr == 12);
      } else if (row.ch[c - 1] == kCellOpen) {
        FUZZ_CHECK(left.ch == ' ' && right.ch == ' ' && left.attr == 11 && right.attr == 11);
      } else {
        FUZZ_CHECK(left.ch == 0xDB && right.ch == 0xDB && left.attr == 11 && right.attr == 11);
      }
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RtOpenMemory(File, data, size);
  int count = BoardRead(File);
  FUZZ_CHECK(count >= 0 && count <= kBoardRows);

  RefFile ref = RefOpen(data, size);
  int expected = 0;
  while (!RefEof(ref) && expected < kBoardRows) {
    uint8_t line[255];
    int n = RefReadLine(ref, line, 255);
    if (n > kBoardColumns) n = kBoardColumns;
    const BoardRow& row = BoardRowAt(expected + 1);
    FUZZ_CHECK(row.len == n);
    for (int i = 0; i < n; i++) {
      uint8_t cell = line[i] == ' ' || line[i] == '.' ? line[i] : '#';
      FUZZ_CHECK(row.ch[i] == cell);
    }
    expected++;
  }
  FUZZ_CHECK(count == expected);

  for (int r = 0; r < kBoardRows; r++) {
    CheckRow(BoardRowAt(r + 1));
    if (r >= count) FUZZ_CHECK(BoardRowAt(r + 1).len == 0);
  }

  CheckDrawn(kDoorAnsi);
  CheckDrawn(kDoorAvatar);
  return 0;
}
