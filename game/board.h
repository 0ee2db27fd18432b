// The playfield: 24 rows of at most 40 cells read from a level file, and
// the drawing of a row as two-column cells. Cells: blank open, "." food,
// "#" wall, "*" snake, NUL no cell of the file (past a row's length).
#pragma once
#include <cstdint>

#include "sys/textfile.h"
#include "text/text.h"

constexpr int kBoardRows = 24;
constexpr int kBoardColumns = 40;
constexpr uint8_t kCellOpen = ' ';
constexpr uint8_t kCellFood = '.';
constexpr uint8_t kCellWall = '#';
constexpr uint8_t kCellSnake = '*';

using BoardRow = Text40;
// Row 1..24 of the level as read (cell c is .ch[c - 1]).
const BoardRow& BoardRowAt(int row);
// All 24 rows, row 1 first.
const BoardRow* BoardRows();

// Reads a level from an open file into the Board (cleared first); returns
// the number of lines read (at most 24). Shared with the level checker.
int BoardRead(RtFile& file);
// The same into rows of one's own (a replay's), the Board untouched.
int BoardReadInto(RtFile& file, BoardRow* rows);
// Clears the screen, reads the level file and draws it. False when the file
// is missing or has fewer than 3 lines.
bool LoadLevel(const Text& name);
// The same for a file named by a path of any length (the checker's view
// of another directory).
bool LoadLevelAt(const char* path);
// Draws the row from the cursor and clears the rest of the screen row.
void DrawBoardRow(const BoardRow& row);
// The cell byte at (column, row); cells outside the grid read as walls.
uint8_t BoardCell(int column, int row);
void BoardSetCell(int column, int row, uint8_t cell);
// Tests: row 1..24 as given, without a level file.
void BoardSetRowForTest(int row, const BoardRow& cells);
// Tests: no level, every row empty.
void BoardResetForTest();
