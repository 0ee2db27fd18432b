// The AVATAR commands (SYN and a code): kAvatarCommands, the one table of
// the codes the door sends and the mirror runs, with the bytes each holds
// after SYN, its code included. Any other code is unknown and holds
// kAvatarUnknownLength bytes: the mirror draws SYN and those bytes as
// text, and the wire sends the caller that same text (a UTF-8 caller gets
// each byte's glyph, an 8-bit line the bytes as they are), so the
// caller's screen and the sysop's agree and both read plain text again
// from the same byte. The code operations, the wire and the mirror read
// their codes and lengths here.
#pragma once
#include <cstdint>

#include "text/codes.h"

enum AvatarCode : uint8_t {
  kAvatarAttr = kCtrlA,    // SYN 01 attr — set the attribute, blink bit included
  kAvatarBlink = 0x02,     // SYN 02 — blink on
  kAvatarUp = 0x03,        // SYN 03 — cursor up
  kAvatarDown = 0x04,      // SYN 04 — cursor down
  kAvatarLeft = 0x05,      // SYN 05 n — cursor left by n - 1
  kAvatarRight = 0x06,     // SYN 06 — cursor right
  kAvatarClearEol = 0x07,  // SYN 07 — clear to end of line
  kAvatarGoto = 0x08,      // SYN 08 row col — cursor position, row first
  kAvatarClear = kFf,      // SYN FF — cyan on black, then clear the window
};

struct AvatarCommand {
  AvatarCode code;
  uint8_t length;  // bytes after SYN, the code included
};

constexpr AvatarCommand kAvatarCommands[] = {
    {kAvatarAttr, 2},  {kAvatarBlink, 1},    {kAvatarUp, 1},   {kAvatarDown, 1},  {kAvatarLeft, 2},
    {kAvatarRight, 1}, {kAvatarClearEol, 1}, {kAvatarGoto, 3}, {kAvatarClear, 1},
};

// An unknown code and the three bytes after it.
constexpr int kAvatarUnknownLength = 4;

// The table by code: every code's length, an unknown one's included, and
// whether it is known.
constexpr struct AvatarLengths {
  uint8_t of[256];
  bool known[256];
  constexpr AvatarLengths() : of(), known() {
    for (uint8_t& n : of) n = kAvatarUnknownLength;
    for (const AvatarCommand& c : kAvatarCommands) {
      of[c.code] = c.length;
      known[c.code] = true;
    }
  }
} kAvatarLengths;

constexpr bool AvatarKnown(uint8_t code) { return kAvatarLengths.known[code]; }
// The bytes a command holds after SYN, its code included, known or not.
constexpr int AvatarLength(uint8_t code) { return kAvatarLengths.of[code]; }

// Every code listed once, holding itself and at most as many bytes as an
// unknown one (the mirror keeps no more).
constexpr bool AvatarTableSound() {
  int listed = 0;
  for (const AvatarCommand& c : kAvatarCommands) {
    if (c.length < 1 || c.length > kAvatarUnknownLength) return false;
    for (const AvatarCommand& d : kAvatarCommands) listed += d.code == c.code;
  }
  return listed == static_cast<int>(sizeof kAvatarCommands / sizeof kAvatarCommands[0]);
}
static_assert(AvatarTableSound(), "each code once, holding 1 to kAvatarUnknownLength bytes");
static_assert(!AvatarKnown(0x00) && !AvatarKnown(0x09) && !AvatarKnown(kSyn), "codes outside the table are unknown");
