// The local screen mirror: interprets the outgoing stream's ANSI and
// AVATAR codes onto the local console so the operator sees what the
// caller sees; anything it does not understand is drawn as text. Its parse
// state survives from one write to the next. Main thread only; never ends
// the program.
#pragma once
#include <cstdint>

#include "text/text.h"

// 0 text, 1 AVATAR command, 2 escape sequence, 3 literal next, 4 repeat.
extern uint8_t MirrorState;
// Bytes after the lead-in byte of the code being parsed (at most 50).
extern Text50 EscBuffer;
struct MirrorCursor {
  uint8_t column;
  uint8_t row;
};
extern MirrorCursor SavedCursor;

void MirrorWrite(const Text& text);
// The parse state as a whole, so an off-screen picture can set it aside
// and put it back.
struct MirrorSaved {
  uint8_t state;
  Text50 esc;
  MirrorCursor cursor;
};
MirrorSaved MirrorSave();
void MirrorRestore(const MirrorSaved& saved);
// Forgets a code half parsed and the saved cursor, so the next write starts
// at plain text: for a fresh off-screen picture (PictureDraw) and for tests.
// The console model is not touched.
void MirrorReset();
