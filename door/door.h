// The door terminal layer's output half: every byte the caller sees goes
// through DoorWrite, which sends it on the connection (AVATAR run-packed
// for an AVATAR caller) and hands the same bytes to the local mirror. The
// code operations build one ANSI or AVATAR code each. Main thread only,
// but for DoorWireSend, which the reader also uses for telnet replies.
// Calls that can end the program (exit code 1: the caller hung up, or took
// no byte for the stall limit): DoorWrite and every code operation, which
// all write through it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "door/connection.h"
#include "door/mirror.h"
#include "text/text.h"

// The codes the caller's terminal takes, from the drop file; the values
// are those the sysop's log and older drop-file readers know.
enum DoorTermMode : uint8_t {
  kDoorAvatar = 0,
  kDoorAnsi = 1,
  kDoorPlain = 2,  // no codes at all: the door only says it needs ANSI
};
void DoorSetTermMode(DoorTermMode mode);
DoorTermMode DoorCurrentTermMode();

// What an off-screen picture sets aside and puts back whole: the output
// (while it lasts: ANSI to the mirror only, nothing to the caller), the
// mirror's parse state and the abort the drawing may raise. The console
// model is the caller's to keep (ConsoleTakeSnapshot).
struct DoorOffScreen {
  DoorTermMode mode;
  bool mirrorOnly;
  bool aborted;
  MirrorSaved mirror;
};
DoorOffScreen DoorBeginOffScreen();
void DoorEndOffScreen(const DoorOffScreen& saved);
// Tests: ANSI to the connection again.
void DoorOutputResetForTest();
// A caller who is not there (a recorded game made into a cast): from now
// on every write goes to tap, as the connection would get it, and to the
// mirror, never to a connection; nullptr: the connection again.
void DoorSetTap(void (*tap)(const uint8_t* bytes, size_t count));

// A caller whose connection takes no byte for the stall limit (the key
// time-out's two minutes) is gone: the program ends with exit code 1.
void DoorWrite(const Text& text);
// Replaces runs of four or more equal bytes by AVATAR repeat codes.
void DoorPackRuns(Text& text);
void DoorGotoXY(int16_t x, int16_t y);
void DoorSetColor(uint8_t attr);
// The ANSI code DoorSetColor sends for a PC colour attribute; files meant
// for ANSI terminals use the same.
Text DoorAnsiColor(uint8_t attr);
void DoorClrEol();
void DoorClrScr();
// Exit procedure for a caller's line, registered once the door is open:
// colours reset and the cursor at the start of a line below everything
// drawn, so what the BBS or the client shows next lands below the picture.
// Waits at most kDoorLeaveStallMs for a caller who reads nothing.
void DoorLeaveCaller();
constexpr int32_t kDoorLeaveStallMs = 200;
