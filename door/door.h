// The door terminal layer's output half: every byte the caller sees goes
// through DoorWrite, which sends it on the connection (AVATAR run-packed
// when TermMode is 0) and hands the same bytes to the local mirror. The
// code operations build one ANSI or AVATAR code each. Main thread only,
// but for DoorWireSend, which the reader also uses for telnet replies.
// Calls that can end the program (exit code 1: the caller hung up, or took
// no byte for the stall limit): DoorWrite and every code operation, which
// all write through it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "door/connection.h"
#include "text/text.h"

// 0 AVATAR, 1 ANSI, anything else: no codes at all.
extern uint8_t TermMode;
// While set, DoorWrite feeds the mirror only and sends nothing: pictures
// of screens drawn off the caller's sight. Main thread only (the reader
// thread reads LocalMode, which therefore never changes mid-game).
extern bool DoorMirrorOnly;
// Output set aside for an off-screen picture: Begin makes it ANSI to the
// mirror only and returns what End puts back.
struct DoorOffScreen {
  bool mirrorOnly;
  uint8_t termMode;
};
DoorOffScreen DoorBeginOffScreen();
void DoorEndOffScreen(const DoorOffScreen& saved);

// A caller whose connection takes no byte for the stall limit (the key
// time-out's two minutes) is gone: the program ends with exit code 1.
void DoorWrite(const Text& text);
// Replaces runs of four or more equal bytes by AVATAR repeat codes.
void PackRuns(Text& text);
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
