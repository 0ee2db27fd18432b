// The level result box over the cleared playfield (kAreaResultBox).
#include "game/result.h"

#include <iterator>

#include "door/door.h"
#include "door/input.h"
#include "game/areas.h"
#include "game/colours.h"
#include "text/text.h"

constexpr const ScreenArea& kBox = kAreaResultBox;
constexpr int kBoxWidth = kBox.right - kBox.left + 1;
// Row by row from the box's top; the values go after the colons.
constexpr const char* kRows[] = {
    "",
    "",
    "",
    " Level score            :",
    " Time to complete level :",
    " Time bonus             :",
    " Total score            :",
    "",
    "",
    "",
};
static_assert(std::size(kRows) == kBox.bottom - kBox.top + 1, "a text per row of the box");
constexpr int kFirstValueRow = 3;
constexpr int kValueColumn = 26;  // from the box's left edge

// Column and row counted from the box's top left cell, 0 and 0.
static void GotoInBox(int column, int row) {
  DoorGotoXY(static_cast<int16_t>(kBox.left + column), static_cast<int16_t>(kBox.top + row));
}

void ShowLevelResult(int32_t points, int32_t elapsed, int32_t bonus, int32_t total) {
  if (DoorAborted()) return;
  DrawLevelResult(points, elapsed, bonus, total);
  DoorReadKeyCode();
}

void DrawLevelResult(int32_t points, int32_t elapsed, int32_t bonus, int32_t total) {
  DoorSetColor(kColorResultBox);
  for (int i = 0; i < static_cast<int>(std::size(kRows)); i++) {
    GotoInBox(0, i);
    DoorWrite(PadBlanks(Text(kRows[i]), kBoxWidth));
  }
  DoorSetColor(kColorResultTitle);
  GotoInBox(15, 1);
  DoorWrite(Text("Well done !"));

  DoorSetColor(kColorResultValue);
  Text seconds(NumberText(elapsed / 100));
  seconds.Append(" seconds");
  const Text values[4] = {NumberText(points), seconds, NumberText(bonus), NumberText(total)};
  for (int i = 0; i < 4; i++) {
    GotoInBox(kValueColumn, kFirstValueRow + i);
    DoorWrite(values[i]);
  }

  DoorSetColor(kColorResultKey);
  GotoInBox(13, 8);
  DoorWrite(Text("Press any key..."));
}
