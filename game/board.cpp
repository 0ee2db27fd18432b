// The playfield and its level files.
#include "game/board.h"

#include <cstring>

#include "door/door.h"
#include "game/colours.h"
#include "sys/textfile.h"

// The level being played. Main thread only.
static BoardRow Board[kBoardRows];

// Unlike BoardCell, this does not check the range: row must be 1 to 24.
const BoardRow& BoardRowAt(int row) { return Board[row - 1]; }
const BoardRow* BoardRows() { return Board; }
void BoardSetRowForTest(int row, const BoardRow& cells) { Board[row - 1] = cells; }
void BoardResetForTest() {
  for (BoardRow& row : Board) row = BoardRow();
}

int BoardRead(RtFile& file) { return BoardReadInto(file, Board); }

int BoardReadInto(RtFile& file, BoardRow* rows) {
  // All rows are emptied first, so a file of 10 lines leaves rows 11 to 24 with length 0.
  for (int r = 0; r < kBoardRows; r++) {
    rows[r].len = 0;
    // BoardCell reads ch without looking at len, so cells past a row's end must be NUL.
    memset(rows[r].ch, 0, sizeof rows[r].ch);
  }
  int count = 0;
  while (!RtEof(file) && count < kBoardRows) {
    uint8_t line[255];
    int n = RtReadLine(file, line, 255);
    // A line of 50 cells loses its last 10.
    if (n > kBoardColumns) n = kBoardColumns;
    for (int i = 0; i < n; i++) {
      // A "*" in the file becomes a wall too, so a level cannot bring its own snake cells.
      if (line[i] != kCellOpen && line[i] != kCellFood) line[i] = kCellWall;
    }
    rows[count].Assign(line, n);
    count++;
  }
  return count;
}

bool LoadLevel(const Text& name) {
  char path[256];
  TextToCString(name, path);
  return LoadLevelAt(path);
}

bool LoadLevelAt(const char* path) {
  DoorSetColor(kColorField);
  DoorClrScr();
  RtFile file;
  if (!RtOpenRead(file, path)) return false;
  int count = BoardRead(file);
  RtClose(file);
  // By now the Board already holds the short file's rows.
  if (count < 3) return false;
  for (int r = 1; r <= kBoardRows; r++) {
    DoorGotoXY(1, static_cast<int16_t>(r));
    DrawBoardRow(Board[r - 1]);
  }
  return true;
}

void DrawBoardRow(const BoardRow& row) {
  DoorSetColor(kColorField);
  // Walls and open cells share one colour and gather here; food needs another, so the run is
  // written out before it.
  Text pending;
  for (int i = 0; i < row.len; i++) {
    uint8_t cell = row.ch[i];
    if (cell == kCellFood) {
      if (!pending.Empty()) {
        DoorWrite(pending);
        pending.Clear();
      }
      DoorSetColor(kColorFood);
      DoorWrite(Text("<>"));
      DoorSetColor(kColorField);
    } else if (cell == kCellOpen) {
      pending.Append("  ");
    } else {
      const uint8_t blocks[2] = {0xDB, 0xDB};
      pending.Append(blocks, 2);
    }
  }
  if (!pending.Empty()) DoorWrite(pending);
  DoorClrEol();
}

uint8_t BoardCell(int column, int row) {
  if (column < 1 || column > kBoardColumns || row < 1 || row > kBoardRows) return kCellWall;
  return Board[row - 1].ch[column - 1];
}

void BoardSetCell(int column, int row, uint8_t cell) {
  if (column < 1 || column > kBoardColumns || row < 1 || row > kBoardRows) return;
  // The row's len stays as it was, so DrawBoardRow does not show a cell set past it.
  Board[row - 1].ch[column - 1] = cell;
}
