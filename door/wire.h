// The caller's line: how bytes travel between the door and the caller's
// terminal when the connection is not a plain 8-bit code page 437 line.
//
// Output: DoorWireEncode turns the bytes DoorWrite sends into what goes on
// the connection: code page 437 text as UTF-8 for a UTF-8 terminal (the
// control bytes the local view draws as glyphs too), every 0xFF doubled on
// a telnet connection. AVATAR codes keep their argument bytes as they
// are; an unknown one (door/avatar.h) goes out as the text the local view
// draws for it. The mirror, the trace and the files never see this.
//
// Input: a DoorKeyFilter turns the bytes read from the connection into
// keys: telnet commands are consumed (and answered through the reply
// sink), and no subnegotiation changes how later bytes are read (the door
// agrees to no compression); the LF or NUL that follows a CR is dropped as
// the second half of one Enter, UTF-8 characters become code page 437
// keys, VT key sequences become the local keyboard's extended keys (0 and
// a scan code).
//
// No I/O of its own; only DoorFilterStart can end the process (error 203
// when the telnet state cannot be allocated). The encoder's state
// belongs to the main thread; a filter belongs to whoever feeds it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct telnet_t;

struct DoorLine {
  bool telnet = false;  // an unstripped telnet connection
  bool utf8 = false;    // the caller's terminal is UTF-8
  bool vtKeys = false;  // the caller's terminal sends VT key sequences
};

// How long an ESC waits for the rest of a key sequence before it counts as
// a key of its own: far longer than a sequence takes on any line, far
// shorter than a human notices.
constexpr int kDoorLoneEscMs = 75;

// ---------------------------------------------------------------- output

// The connection bytes for one DoorWrite. AVATAR codes (avatar: an AVATAR
// caller) are followed across calls, so a code split between two writes keeps
// its argument bytes unchanged (a SYN or EM that ends a write goes out with
// the rest of its code); a repeat of a character that becomes several
// bytes is sent expanded. `out` is replaced.
void DoorWireEncode(const DoorLine& line, bool avatar, const uint8_t* bytes, size_t count, std::string& out);
// Forgets an AVATAR code left unfinished by the last write.
void DoorWireReset();

// ---------------------------------------------------------------- input

using DoorKeySink = void (*)(void* context, const uint8_t* keys, int count);
using DoorReplySink = void (*)(void* context, const uint8_t* bytes, size_t count);

struct DoorKeyFilter {
  DoorLine line;
  telnet_t* telnet = nullptr;
  bool inflating = false;  // libtelnet took the caller's word that compression began
  bool afterCr = false;    // the last data byte was a CR
  uint8_t held[40] = {};   // the start of a key not yet complete
  size_t have = 0;
  DoorKeySink keys = nullptr;    // gets every key; an extended key in one call
  DoorReplySink reply = nullptr; // gets the telnet bytes to send back
  void* context = nullptr;
};

// Starts a filter. On a telnet line the request for character mode (the
// door will echo and suppresses go-ahead) goes out through `reply` at once.
void DoorFilterStart(DoorKeyFilter& f, const DoorLine& line, DoorKeySink keys, DoorReplySink reply, void* context);
void DoorFilterBytes(DoorKeyFilter& f, const uint8_t* bytes, size_t count);
// True while an ESC is held to see whether a key sequence follows: call
// DoorFilterTimeUp when kDoorLoneEscMs pass without another byte.
bool DoorFilterWaiting(const DoorKeyFilter& f);
void DoorFilterTimeUp(DoorKeyFilter& f);
void DoorFilterEnd(DoorKeyFilter& f);
