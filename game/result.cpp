// The level result box: columns 20 to 59, rows 8 to 17.
#include "game/result.h"

#include "door/door.h"
#include "door/input.h"
#include "game/colours.h"
#include "text/text.h"

constexpr int16_t kBoxLeft = 20;
constexpr int kBoxWidth = 40;
constexpr int16_t kValueColumn = 46;

void ShowLevelResult(int32_t points, int32_t elapsed, int32_t bonus, int32_t total) {
  if (AbortFlag) return;
  static const char* const kRows[10] = {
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
  DoorSetColor(kColorResultBox);
  for (int i = 0; i < 10; i++) {
    DoorGotoXY(kBoxLeft, static_cast<int16_t>(8 + i));
    DoorWrite(PadBlanks(Text(kRows[i]), kBoxWidth));
  }
  DoorSetColor(kColorResultTitle);
  DoorGotoXY(35, 9);
  DoorWrite(Text("Well done !"));

  DoorSetColor(kColorResultValue);
  Text seconds(NumberText(elapsed / 100));
  seconds.Append(" seconds");
  const Text values[4] = {NumberText(points), seconds, NumberText(bonus), NumberText(total)};
  for (int i = 0; i < 4; i++) {
    DoorGotoXY(kValueColumn, static_cast<int16_t>(11 + i));
    DoorWrite(values[i]);
  }

  DoorSetColor(kColorResultKey);
  DoorGotoXY(33, 16);
  DoorWrite(Text("Press any key..."));
  DoorReadKeyCode();
}
