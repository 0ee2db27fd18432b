// The local screen mirror: interprets the outgoing stream's ANSI and
// AVATAR codes onto the local console so the operator sees what the
// caller sees; anything it does not understand is drawn as text. A code
// cut across writes goes on in the next write. Main thread only; never
// ends the program.
#pragma once
#include <cstdint>

#include "text/text.h"

// What the mirror is in the middle of.
enum class MirrorMode : uint8_t {
  kText,     // plain text
  kAvatar,   // after SYN: an AVATAR command
  kEscape,   // after ESC: an escape sequence, up to its final
  kLiteral,  // after DLE: the next byte drawn as it is
  kRepeat,   // after EM: a character and a count
};

// The mirror's whole parse state. Its one instance lives in mirror.cpp;
// callers only copy it aside and back (an off-screen picture) or compare.
struct MirrorSaved {
  MirrorMode mode = MirrorMode::kText;
  Text50 code;  // the bytes after the code's lead-in; past 50 they are lost
  uint8_t savedColumn = 0;  // ESC [ s; 0 before any
  uint8_t savedRow = 0;
  bool operator==(const MirrorSaved&) const = default;
};

void MirrorWrite(const Text& text);
// True while a code is half read: the next byte goes on with it.
bool MirrorMidCode();
MirrorSaved MirrorSave();
void MirrorRestore(const MirrorSaved& saved);
// Forgets a code half read and the saved cursor, so the next write starts
// at plain text: for a fresh off-screen picture (PictureDraw) and for tests.
// The console model is not touched.
void MirrorReset();
