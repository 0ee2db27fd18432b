#include "door/line.h"

#include "door/door.h"
#include "door/input.h"
#include "text/codes.h"

// Takes the shown text off the line, one BS-blank-BS a character.
static void EraseShown(int length) {
  Text erase;
  for (int i = 0; i < length; i++) {
    if (erase.len + 3 > erase.Capacity()) {
      DoorWrite(erase);
      erase.len = 0;
    }
    erase.Append("\x08\x20\x08");
  }
  if (erase.len > 0) DoorWrite(erase);
}

void DoorReadLine(Text& text, int16_t max, bool offered) {
  const Text kept(text);
  DoorWrite(text);
  bool untouched = offered;  // the offered text, neither replaced nor edited yet
  uint16_t c;
  do {
    // A caller's NUL is a key of its own unless the line sends extended keys.
    c = DoorReadKeyCode();
    if (c >= 32 && c <= 255) {
      if (untouched) {
        EraseShown(text.len);
        text.len = 0;
        untouched = false;
      }
      if (text.len < max) {
        uint8_t ch = static_cast<uint8_t>(c);
        text.Append(ch);
        DoorWrite(Text(&ch, 1));
      }
    } else if (c == kBs && text.len > 0) {
      untouched = false;
      text.len--;
      DoorWrite(Text("\x08\x20\x08"));
    }
  } while (c != kEsc && c != kCr && !DoorAborted());
  if (c == kEsc) text = kept;
}
