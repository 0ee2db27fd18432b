// Local screen mirror (placeholder: plain text only).
#include "door/mirror.h"

#include "console/console.h"

uint8_t MirrorState = 0;
Text50 EscBuffer;
MirrorCursor SavedCursor = {0, 0};
bool MuteBell = true;

void MirrorWrite(const Text& text) { ConsoleWrite(text.ch, text.len); }
void MirrorResetForTest() {
  MirrorState = 0;
  EscBuffer.Clear();
  SavedCursor = {0, 0};
}
