// Remote output: the connection write, AVATAR run packing and the codes.
// The mirror is fed whatever the connection does, so the operator sees what
// the caller sees.
#include "door/door.h"

#include <cstring>
#include <string>

#include "door/avatar.h"
#include "door/connection.h"
#include "door/input.h"
#include "door/mirror.h"
#include "console/console.h"
#include "text/codes.h"

// Main thread only: the reader never writes to the caller but for its
// telnet replies, which go straight to DoorWireSend.
struct DoorOutput {
  DoorTermMode mode = kDoorAnsi;
  bool mirrorOnly = false;  // an off-screen picture is being drawn
  // The last write as it went on a telnet or UTF-8 line: made once and
  // kept for its room, never freed, so the record stays trivially
  // destructible.
  std::string* wire = nullptr;
  void (*tap)(const uint8_t* bytes, size_t count) = nullptr;  // instead of the connection
};
static DoorOutput O;

void DoorSetTermMode(DoorTermMode mode) { O.mode = mode; }
DoorTermMode DoorCurrentTermMode() { return O.mode; }
void DoorOutputResetForTest() {
  std::string* wire = O.wire;
  O = DoorOutput{};
  O.wire = wire;
}
void DoorSetTap(void (*tap)(const uint8_t* bytes, size_t count)) { O.tap = tap; }

void DoorWrite(const Text& text) {
  Text work(text);
  if (O.tap != nullptr && !O.mirrorOnly) {
    if (O.mode == kDoorAvatar) DoorPackRuns(work);
    O.tap(work.ch, work.len);
  } else if (!DoorIsLocal() && !O.mirrorOnly) {
    DoorCheckCarrier();
    if (O.mode == kDoorAvatar) DoorPackRuns(work);
    bool sent;
    const DoorLine& line = DoorCallerLine();
    if (line.telnet || line.utf8) {
      if (O.wire == nullptr) O.wire = new std::string();
      DoorWireEncode(line, O.mode == kDoorAvatar, work.ch, work.len, *O.wire);
      sent = DoorWireSend(reinterpret_cast<const uint8_t*>(O.wire->data()), O.wire->size());
    } else {
      sent = DoorWireSend(work.ch, work.len);
    }
    // A failed send is left to the input side, which sees the hang-up.
    if (!sent) DoorEnd(kDoorEndHangUp, 1);
  }
  MirrorWrite(work);
}

DoorOffScreen DoorBeginOffScreen() {
  DoorOffScreen saved{O.mode, O.mirrorOnly, DoorAborted(), MirrorSave()};
  O.mode = kDoorAnsi;
  O.mirrorOnly = true;
  MirrorReset();
  return saved;
}

void DoorEndOffScreen(const DoorOffScreen& saved) {
  O.mode = saved.mode;
  O.mirrorOnly = saved.mirrorOnly;
  DoorSetAbort(saved.aborted);
  MirrorRestore(saved.mirror);
}

void DoorPackRuns(Text& text) {
  int p = 0;  // 0-based; a run is looked at only when it starts 5 bytes before the end
  while (p < text.len - 4) {
    int n = 1;
    while (p + n < text.len && text.ch[p + n] == text.ch[p]) n++;
    if (n > 3) {
      uint8_t code[3] = {kEm, text.ch[p], static_cast<uint8_t>(n)};
      memmove(text.ch + p + 3, text.ch + p + n, static_cast<size_t>(text.len - p - n));
      memcpy(text.ch + p, code, 3);
      text.len = static_cast<uint8_t>(text.len - n + 3);
      p += 3;
    } else {
      p += n;
    }
  }
}

void DoorGotoXY(int16_t x, int16_t y) {
  Text code;
  if (O.mode == kDoorAvatar) {
    const uint8_t avatar[] = {kSyn, kAvatarGoto, static_cast<uint8_t>(y), static_cast<uint8_t>(x)};
    static_assert(sizeof avatar == 1 + AvatarLength(kAvatarGoto));
    code.Assign(avatar, sizeof avatar);
  } else if (O.mode == kDoorAnsi) {
    code = "\x1b[";
    code.Append(NumberText(y));
    code.Append(";");
    code.Append(NumberText(x));
    code.Append("H");
  } else {
    return;
  }
  DoorWrite(code);
}

Text DoorAnsiColor(uint8_t attr) {
  Text code("\x1b[0;3");
  code.Append(static_cast<uint8_t>('0' + kPcToAnsi[attr & 7]));
  code.Append(";4");
  code.Append(static_cast<uint8_t>('0' + kPcToAnsi[PcBackground(attr)]));
  if (attr & kAttrBright) code.Append(";1");
  if (attr & kAttrBlink) code.Append(";5");
  code.Append("m");
  return code;
}

void DoorSetColor(uint8_t attr) {
  if (O.mode == kDoorAvatar) {
    const uint8_t avatar[] = {kSyn, kAvatarAttr, attr};
    static_assert(sizeof avatar == 1 + AvatarLength(kAvatarAttr));
    DoorWrite(Text(avatar, sizeof avatar));
  } else if (O.mode == kDoorAnsi) {
    DoorWrite(DoorAnsiColor(attr));
  }
}

void DoorClrEol() {
  if (O.mode == kDoorAvatar) {
    const uint8_t avatar[] = {kSyn, kAvatarClearEol};
    static_assert(sizeof avatar == 1 + AvatarLength(kAvatarClearEol));
    DoorWrite(Text(avatar, sizeof avatar));
  } else if (O.mode == kDoorAnsi) {
    DoorWrite(Text("\x1b[K"));
  }
}

void DoorClrScr() {
  if (O.mode == kDoorAvatar) {
    DoorWrite(Text("\x0c"));
  } else if (O.mode == kDoorAnsi) {
    DoorWrite(Text("\x1b[2J"));
  }
}

// Whether anything shows in the cell: a glyph, or a background.
static bool Drawn(const ConsoleCell& cell) {
  return (cell.ch != ' ' && cell.ch != 0 && cell.ch != 0xFF) || (cell.attr & 0x70) != 0;
}

void DoorLeaveCaller() {
  if (DoorIsLocal() || O.mode == kDoorPlain) return;
  int last = 0;  // the lowest row with anything on it, from the mirror's picture
  for (int y = kConsoleRows; y >= 1 && last == 0; y--) {
    for (int x = 1; x <= kConsoleColumns && last == 0; x++) {
      if (Drawn(ConsoleCellAt(x, y))) last = y;
    }
  }
  int row = ConsoleWhereY() > last ? ConsoleWhereY() : last + 1;
  // Below the bottom row: a line end there scrolls the picture up one.
  bool scroll = row > kConsoleRows;
  if (scroll) row = kConsoleRows;
  std::string out;
  if (O.mode == kDoorAvatar) {
    const uint8_t avatar[] = {kSyn, kAvatarAttr, 0x07, kSyn, kAvatarGoto, static_cast<uint8_t>(row), 1};
    static_assert(sizeof avatar == 2 + AvatarLength(kAvatarAttr) + AvatarLength(kAvatarGoto));
    out.assign(reinterpret_cast<const char*>(avatar), sizeof avatar);
  } else {
    out = "\x1b[0m\x1b[" + std::to_string(row) + ";1H";
  }
  if (scroll) out += "\r\n";
  // The end waits for no one: a caller who reads nothing is not waited for.
  DoorSetStallTimeout(kDoorLeaveStallMs);
  DoorWireSend(reinterpret_cast<const uint8_t*>(out.data()), out.size());
}
