// The caller's line: output translation and the key filter.
#include "door/wire.h"

#include <libtelnet.h>

#include <cstring>

#include "console/console.h"
#include "door/avatar.h"
#include "sys/exit.h"
#include "text/codes.h"

constexpr uint8_t kIac = 255;

// ================================================================ output

// Where the encoder is in the AVATAR code set.
enum WireState : uint8_t {
  kWireText,
  kWireCommand,      // after SYN, held: the command byte decides how both go out
  kWireArguments,    // a known command's argument bytes, sent as they are
  kWireUnknown,      // the rest of an unknown command, sent as the text the view draws
  kWireLiteral,      // after DLE: one byte as it is
  kWireRepeatChar,   // after EM: the character
  kWireRepeatCount,  // after EM and the character: the count
};

struct WireEncoder {
  WireState state = kWireText;
  int bytesLeft = 0;  // of the command being sent
  uint8_t repeatChar = 0;
};
static WireEncoder W;

// A byte as it is; on telnet a data 255 must be doubled or the client
// takes it for a command.
static void PutByte(const DoorLine& line, uint8_t b, std::string& out) {
  out += static_cast<char>(b);
  if (line.telnet && b == kIac) out += static_cast<char>(kIac);
}

// Whether the local view's teletype writing draws the byte as a glyph: it
// acts on BEL, BS, LF and CR, and NUL is a blank to it and nothing to a
// terminal.
static bool ConsoleDrawsGlyph(uint8_t b) {
  if (b >= 0x80 || b == kDel) return true;
  if (b >= 0x20) return false;
  switch (b) {
    case kNul: case kBel: case kBs: case kLf: case kCr:
      return false;
    default:
      return true;
  }
}

// Whether the local view draws a byte of plain text as a glyph: FF, DLE,
// SYN, EM and ESC start a code there instead.
static bool DrawnAsGlyph(uint8_t b) {
  switch (b) {
    case kFf: case kDle: case kSyn: case kEm: case kEsc:
      return false;
    default:
      return ConsoleDrawsGlyph(b);
  }
}

// A glyph for a UTF-8 terminal (♥ and ► as much as ░); UTF-8 never holds
// a 0xFF byte, so nothing needs doubling then.
static void PutGlyph(const DoorLine& line, uint8_t b, bool glyph, std::string& out) {
  if (line.utf8 && glyph) {
    out += ConsoleUtf8Of(b);
  } else {
    PutByte(line, b, out);
  }
}

// A character of text: a UTF-8 terminal gets every glyph the local view
// draws.
static void PutChar(const DoorLine& line, uint8_t b, std::string& out) { PutGlyph(line, b, DrawnAsGlyph(b), out); }

// A byte of a code the view draws as text, not as a code: SYN, ESC and
// the rest are glyphs there too.
static void PutShown(const DoorLine& line, uint8_t b, std::string& out) {
  PutGlyph(line, b, ConsoleDrawsGlyph(b), out);
}

static void AvatarByte(const DoorLine& line, uint8_t b, std::string& out) {
  switch (W.state) {
    case kWireText:
      if (b == kEm) {
        W.state = kWireRepeatChar;  // sent once the count is known
      } else if (b == kSyn) {
        W.state = kWireCommand;  // sent with the command byte
      } else if (b == kDle) {
        W.state = kWireLiteral;
        PutByte(line, b, out);
      } else {
        PutChar(line, b, out);
      }
      break;
    case kWireCommand:
      W.bytesLeft = AvatarLength(b) - 1;
      if (AvatarKnown(b)) {
        PutByte(line, kSyn, out);
        PutByte(line, b, out);
        W.state = W.bytesLeft > 0 ? kWireArguments : kWireText;
      } else {
        // The view draws an unknown command as text, and so must the caller.
        PutShown(line, kSyn, out);
        PutShown(line, b, out);
        W.state = kWireUnknown;
      }
      break;
    case kWireArguments:
      PutByte(line, b, out);
      if (--W.bytesLeft == 0) W.state = kWireText;
      break;
    case kWireUnknown:
      PutShown(line, b, out);
      if (--W.bytesLeft == 0) W.state = kWireText;
      break;
    case kWireLiteral:
      PutByte(line, b, out);
      W.state = kWireText;
      break;
    case kWireRepeatChar:
      W.repeatChar = b;
      W.state = kWireRepeatCount;
      break;
    case kWireRepeatCount:
      // A repeat code can only carry a one-byte character: a glyph that
      // becomes several bytes goes out as that many copies. The view draws
      // the repeated byte as text, a code's lead-in as a glyph too.
      if (line.utf8 && ConsoleDrawsGlyph(W.repeatChar)) {
        for (int i = 0; i < b; i++) out += ConsoleUtf8Of(W.repeatChar);
      } else {
        PutByte(line, kEm, out);
        PutByte(line, W.repeatChar, out);
        PutByte(line, b, out);
      }
      W.state = kWireText;
      break;
  }
}

void DoorWireEncode(const DoorLine& line, bool avatar, const uint8_t* bytes, size_t count, std::string& out) {
  out.clear();
  out.reserve(3 * count);  // a glyph is at most three bytes
  for (size_t i = 0; i < count; i++) {
    if (avatar) {
      AvatarByte(line, bytes[i], out);
    } else {
      PutChar(line, bytes[i], out);
    }
  }
}

void DoorWireReset() { W = WireEncoder{}; }

// ================================================================ input

// Bytes that start something to decode rather than a key as it is.
static bool StartsDecoding(const DoorKeyFilter& f, uint8_t b) {
  if (b >= 0x80) return f.line.utf8;
  return f.line.vtKeys && (b == kEsc || b == kDel || b == 0);
}

// Hands out every key the held bytes make. With `final` an unfinished
// sequence at the front is settled as it stands (a lone ESC is a key).
static void Decode(DoorKeyFilter& f, bool final) {
  while (f.have > 0) {
    uint8_t out[2] = {f.held[0], 0};
    size_t used = 1;
    int n = 1;
    if (StartsDecoding(f, f.held[0])) {
      // The local keyboard's decoder: VT sequences to extended keys, DEL
      // to BS, NUL to the extended Ctrl-@, UTF-8 to code page 437.
      n = ConsoleDecodeKey(f.held, f.have, final || f.have == sizeof f.held, used, out);
      if (n == 0) return;
      final = false;
    }
    memmove(f.held, f.held + used, f.have - used);
    f.have -= used;
    if (n > 0) f.keys(f.context, out, n);
  }
}

// One data byte from the caller (telnet already taken off).
static void DataByte(DoorKeyFilter& f, uint8_t b) {
  // Telnet clients and many terminals send Enter as CR LF or CR NUL: the
  // second byte belongs to the same keypress.
  bool secondHalf = f.afterCr && (b == '\n' || b == 0);
  f.afterCr = b == '\r';
  if (secondHalf) return;
  f.held[f.have++] = b;
  Decode(f, false);
}

// Only data reaches the keys; negotiation, subnegotiation (a window size
// in the middle of a name), other commands and warnings never do.
static void OnTelnet(telnet_t*, telnet_event_t* event, void* user) {
  DoorKeyFilter& f = *static_cast<DoorKeyFilter*>(user);
  switch (event->type) {
    case TELNET_EV_DATA:
      for (size_t i = 0; i < event->data.size; i++) DataByte(f, static_cast<uint8_t>(event->data.buffer[i]));
      break;
    case TELNET_EV_SEND:
      f.reply(f.context, reinterpret_cast<const uint8_t*>(event->data.buffer), event->data.size);
      break;
    case TELNET_EV_COMPRESS:
      f.inflating = event->compress.state != 0;
      break;
    default:
      break;
  }
}

// The door echoes and needs no go-ahead: together they put a client into
// character mode. Everything else is refused when asked.
static const telnet_telopt_t kTelnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

void DoorFilterStart(DoorKeyFilter& f, const DoorLine& line, DoorKeySink keys, DoorReplySink reply, void* context) {
  DoorFilterEnd(f);
  f.line = line;
  f.afterCr = false;
  f.inflating = false;
  f.have = 0;
  f.keys = keys;
  f.reply = reply;
  f.context = context;
  if (!line.telnet) return;
  f.telnet = telnet_init(kTelnetOptions, OnTelnet, 0, &f);
  if (f.telnet == nullptr) RtFatal(kRtErrorNoMemory);
  telnet_negotiate(f.telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(f.telnet, TELNET_WILL, TELNET_TELOPT_SGA);
}

// A caller's IAC SB COMPRESS2 IAC SE makes libtelnet inflate everything
// after it, asked for or not, whatever the flags: TELNET_FLAG_PROXY would
// only take away the option bookkeeping that refuses what the door does
// not offer. The door never agrees to compression, so the marker must
// change nothing. Bytes go in one at a time, so nothing after the marker
// has reached the inflater when it starts, and this complete zlib stream
// of nothing ends it at once.
static const char kEmptyDeflate[] = {0x78, '\x9c', 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};

static void TelnetByte(DoorKeyFilter& f, uint8_t b) {
  const char c = static_cast<char>(b);
  telnet_recv(f.telnet, &c, 1);
  if (!f.inflating) return;
  telnet_recv(f.telnet, kEmptyDeflate, sizeof kEmptyDeflate);
  // A marker cut short by another command: without the inflater libtelnet
  // would read that command's byte at once; it gets it now instead.
  if (b != TELNET_SE) telnet_recv(f.telnet, &c, 1);
}

void DoorFilterBytes(DoorKeyFilter& f, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    if (f.telnet != nullptr) {
      TelnetByte(f, bytes[i]);
    } else {
      DataByte(f, bytes[i]);
    }
  }
}

bool DoorFilterWaiting(const DoorKeyFilter& f) { return f.have > 0 && f.held[0] == kEsc && f.line.vtKeys; }

void DoorFilterTimeUp(DoorKeyFilter& f) { Decode(f, true); }

void DoorFilterEnd(DoorKeyFilter& f) {
  if (f.telnet != nullptr) telnet_free(f.telnet);
  f.telnet = nullptr;
}
