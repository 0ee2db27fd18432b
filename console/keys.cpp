// The local keyboard: terminal input decoded into PC key codes.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "console/console.h"
#include "console/glyphs.h"
#include "sys/os.h"
#include "sys/terminal.h"
#include "text/codes.h"

// Longest escape sequence taken seriously; longer ones are swallowed.
constexpr size_t kMaxSequence = 32;

// Scan codes of the extended keys.
enum : uint8_t {
  kScanCtrlAt = 3,
  kScanShiftTab = 15,
  kScanF1 = 59,
  kScanF6 = 64,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanF11 = 133,
  kScanF12 = 134,
};

// Scan code for the final byte of ESC [ x / ESC O x, 0 when unknown.
static uint8_t LetterKey(uint8_t final, bool ss3) {
  switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': case 'Q': case 'R': case 'S': return static_cast<uint8_t>(kScanF1 + (final - 'P'));
    default: break;
  }
  // SyncTERM's keys: End, Page Up, Page Down, Insert and F5.
  if (ss3) return final == 't' ? static_cast<uint8_t>(kScanF1 + 4) : 0;
  switch (final) {
    case 'K': return kScanEnd;
    case 'V': return kScanPgUp;
    case 'U': return kScanPgDn;
    case '@': return kScanIns;
    default: return 0;
  }
}

// Scan code for ESC[n~, 0 when unknown.
static uint8_t TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kScanHome;
    case 2: return kScanIns;
    case 3: return kScanDel;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPgUp;
    case 6: return kScanPgDn;
    case 11: case 12: case 13: case 14: case 15: return static_cast<uint8_t>(kScanF1 + (n - 11));
    case 17: case 18: case 19: case 20: case 21: return static_cast<uint8_t>(kScanF6 + (n - 17));
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return 0;
  }
}

static int Extended(uint8_t scan, size_t length, size_t& used, uint8_t out[2]) {
  used = length;
  if (scan == 0) return -1;
  out[0] = 0;
  out[1] = scan;
  return 2;
}

// After ESC [ or ESC O: parameters, then one final byte.
static int DecodeSequence(const uint8_t* bytes, size_t count, bool ss3, size_t& used, uint8_t out[2]) {
  if (!ss3 && count >= 3 && bytes[2] == '[') {  // ESC [ [ A..E: F1-F5 of the Linux console
    if (count < 4) return 0;
    uint8_t f = bytes[3];
    if (f >= 'A' && f <= 'E') return Extended(static_cast<uint8_t>(kScanF1 + (f - 'A')), 4, used, out);
    used = 3;  // not one of them: the byte is a key of its own
    return -1;
  }
  int first = 0;  // first parameter
  bool inFirst = true;
  bool plain = true;  // nothing but digits and ';' so far
  for (size_t i = 2; i < count; i++) {
    uint8_t b = bytes[i];
    size_t length = i + 1;
    if (b >= 0x40 && b <= 0x7E) {
      if (!plain) return Extended(0, length, used, out);
      if (!ss3 && b == '~') return Extended(TildeKey(first), length, used, out);
      if (!ss3 && b == 'Z') return Extended(kScanShiftTab, length, used, out);
      // ESC[1;5A, ESC O 2 D and the like: the modifier is dropped.
      return Extended(LetterKey(b, ss3), length, used, out);
    }
    // No terminal's key goes on after an intermediate byte; rxvt ends its
    // shifted Delete, Page Up... with '$' where others have '~'.
    if (b >= 0x20 && b <= 0x2F) {
      return Extended(!ss3 && plain && b == '$' ? TildeKey(first) : 0, length, used, out);
    }
    if (b < 0x20 || b > 0x3F) {  // broken off: swallow what came before
      used = i;
      return -1;
    }
    if (length >= kMaxSequence) {
      used = length;
      return -1;
    }
    if (b == ';') {
      inFirst = false;
    } else if (b >= '0' && b <= '9') {
      if (inFirst && first < 1000) first = first * 10 + (b - '0');
    } else {
      plain = false;
    }
  }
  return 0;
}

// The code page 437 byte whose glyph is this UTF-8 character, 0 if none.
static uint8_t Cp437FromUtf8(const uint8_t* bytes, size_t length) {
  if (length == 2 && bytes[0] == 0xC2 && bytes[1] == 0xA0) return 0xFF;  // no-break space
  for (int b = 0x80; b < 0xFF; b++) {
    const char* glyph = kConsoleGlyphs[b];
    if (strlen(glyph) == length && memcmp(glyph, bytes, length) == 0) return static_cast<uint8_t>(b);
  }
  return 0;
}

static int DecodeUtf8(const uint8_t* bytes, size_t count, bool final, size_t& used, uint8_t out[2]) {
  uint8_t lead = bytes[0];
  size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0) {
    used = 1;
    return -1;
  }
  for (size_t i = 1; i < length; i++) {
    if (i >= count) {
      if (!final) return 0;
      used = count;
      return -1;
    }
    if ((bytes[i] & 0xC0) != 0x80) {
      used = i;
      return -1;
    }
  }
  used = length;
  uint8_t b = Cp437FromUtf8(bytes, length);
  if (b == 0) return -1;
  out[0] = b;
  return 1;
}

// Decodes the first key of the bytes (see the header for the contract).
int ConsoleDecodeKey(const uint8_t* bytes, size_t count, bool final, size_t& used, uint8_t out[2]) {
  used = 0;
  if (count == 0) return 0;
  uint8_t b = bytes[0];
  if (b >= 0x80) return DecodeUtf8(bytes, count, final, used, out);
  if (b == 0) return Extended(kScanCtrlAt, 1, used, out);  // as a PC gives Ctrl-@
  if (b != kEsc) {
    used = 1;
    out[0] = b == kDel ? kBs : b;  // a terminal's backspace is DEL
    return 1;
  }
  int n = 0;
  if (count >= 2 && (bytes[1] == '[' || bytes[1] == 'O')) {
    n = DecodeSequence(bytes, count, bytes[1] == 'O', used, out);
  } else if (count >= 2) {
    n = 1;  // ESC and then an ordinary key: two keys
    used = 1;
    out[0] = kEsc;
  }
  if (n != 0 || !final) return n;
  // Nothing more is coming: the ESC was a key of its own.
  used = 1;
  out[0] = kEsc;
  return 1;
}

// ---- Reading (reader thread only) ---------------------------------------

// Bytes read but not yet decoded, and the scan code still to hand out.
struct KeyReader {
  uint8_t buf[256];
  size_t have;
  int pending;  // -1: none
};
static KeyReader K = {{}, 0, -1};

void ConsoleKeysResetForTest() { K = KeyReader{{}, 0, -1}; }

// The time an escape sequence may take to arrive in full.
constexpr int kSequenceWaitMs = 30;

static void Consume(size_t used) {
  if (used > K.have) used = K.have;
  memmove(K.buf, K.buf + used, K.have - used);
  K.have -= used;
}

// Reads what standard input has (blocking); false at its end.
static bool ReadMore() {
  for (;;) {
    ssize_t got = read(0, K.buf + K.have, sizeof K.buf - K.have);
    if (got > 0) {
      K.have += static_cast<size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      OsWaitReadable(0, -1);
      continue;
    }
    return false;
  }
}

// Waits for a local key; 0 then the scan code for an extended key.
int ConsoleReadKey() {
  if (K.pending >= 0) {
    int scan = K.pending;
    K.pending = -1;
    return scan;
  }
  bool final = false;
  for (;;) {
    if (K.have == 0) {
      if (!ReadMore()) return -1;
      final = false;
    }
    size_t used = 0;
    uint8_t out[2];
    int n = ConsoleDecodeKey(K.buf, K.have, final, used, out);
    if (n == 0) {
      // An unfinished sequence: more of it, or it was all there is.
      if (K.have < sizeof K.buf && OsWaitReadable(0, kSequenceWaitMs)) {
        if (!ReadMore()) final = true;
      } else {
        final = true;
      }
      continue;
    }
    Consume(used);
    if (n < 0) continue;
    if (n == 2) K.pending = out[1];
    return out[0];
  }
}

// Raw keys from a local terminal; its settings come back at the end.
void ConsoleBeginInput() {
  if (!OsIsTerminal(0)) return;
  OsRawMode(0);
}
