#include "door/line.h"

#include "door/door.h"
#include "door/input.h"
#include "text/codes.h"

void DoorReadLine(Text& text, int16_t max) {
  const Text kept(text);
  DoorWrite(text);
  uint16_t c;
  do {
    c = DoorReadKeyExt();
    if (c >= 32 && c <= 255) {
      if (text.len < max) {
        uint8_t ch = static_cast<uint8_t>(c);
        text.Append(ch);
        DoorWrite(Text(&ch, 1));
      }
    } else if (c == kBs && text.len > 0) {
      text.len--;
      DoorWrite(Text("\x08\x20\x08"));
    }
  } while (c != kEsc && c != kCr && !AbortFlag);
  if (c == kEsc) text = kept;
}
