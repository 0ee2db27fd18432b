// Local screen mirror: the outgoing stream's ANSI and AVATAR codes drawn on
// the local console. Plain text goes to the console in whole runs; a cursor
// or colour code that arrives whole is read in one pass; other control
// bytes and codes pass one at a time through the state machine, which the
// one-pass reading leaves exactly as it would have. Fixed storage, nothing
// allocated.
#include "door/mirror.h"

#include <cctype>
#include <cstring>

#include "console/console.h"

uint8_t MirrorState = 0;
Text50 EscBuffer;
MirrorCursor SavedCursor = {0, 0};
bool MuteBell = true;

// The values MirrorState takes.
enum MirrorMode : uint8_t {
  kMirrorText = 0,     // plain text
  kMirrorAvatar = 1,   // after SYN: an AVATAR command
  kMirrorEscape = 2,   // after ESC: an escape sequence
  kMirrorLiteral = 3,  // after DLE: the next byte is drawn as it is
  kMirrorRepeat = 4,   // after EM: a character and a count
};

static constexpr uint8_t kBel = 0x07;
static constexpr uint8_t kFf = 0x0C;
static constexpr uint8_t kDle = 0x10;
static constexpr uint8_t kSyn = 0x16;
static constexpr uint8_t kEm = 0x19;
static constexpr uint8_t kEsc = 0x1B;

static constexpr int kMaxParams = 10;

// ================================================================ drawing

// Most runs between codes are a few bytes: a plain loop beats memchr there.
static bool HasBell(const uint8_t* bytes, int count) {
  if (count >= 32) return memchr(bytes, kBel, static_cast<size_t>(count)) != nullptr;
  for (int i = 0; i < count; i++) {
    if (bytes[i] == kBel) return true;
  }
  return false;
}

// Draws bytes through the console's teletype writing; a muted bell becomes
// a blank cell. Copies only when there is a bell to replace.
static void LocalText(const uint8_t* bytes, int count) {
  if (count <= 0) return;
  if (MuteBell && HasBell(bytes, count)) {
    uint8_t muted[Text::Capacity()];
    for (int i = 0; i < count; i++) muted[i] = bytes[i] == kBel ? 0x00 : bytes[i];
    ConsoleWrite(muted, static_cast<size_t>(count));
    return;
  }
  ConsoleWrite(bytes, static_cast<size_t>(count));
}

static void LocalByte(uint8_t b) { LocalText(&b, 1); }

// A lead-in byte and everything collected after it, drawn as text (a code
// the mirror does not understand).
static void LocalLeadAndBuffer(uint8_t lead) {
  uint8_t shown[1 + Text50::Capacity()];
  shown[0] = lead;
  memcpy(shown + 1, EscBuffer.ch, EscBuffer.len);
  LocalText(shown, 1 + EscBuffer.len);
}

// ================================================================ cursor moves

// Each works in signed 16 bits, clamps on one side only and hands the low
// 8 bits to the console, which ignores a target outside the window.

static void CursorUp(int16_t n) {
  int16_t row = static_cast<int16_t>(ConsoleWhereY() - n);
  if (row < 1) row = 1;
  ConsoleGoto(ConsoleWhereX(), static_cast<uint8_t>(row));
}

static void CursorDown(int16_t n) {
  int16_t row = static_cast<int16_t>(ConsoleWhereY() + n);
  if (row > kConsoleRows) row = kConsoleRows;
  ConsoleGoto(ConsoleWhereX(), static_cast<uint8_t>(row));
}

static void CursorRight(int16_t n) {
  int16_t column = static_cast<int16_t>(ConsoleWhereX() + n);
  if (column > kConsoleColumns) column = kConsoleColumns;
  ConsoleGoto(static_cast<uint8_t>(column), ConsoleWhereY());
}

static void CursorLeft(int16_t n) {
  int16_t column = static_cast<int16_t>(ConsoleWhereX() - n);
  if (column < 1) column = 1;
  ConsoleGoto(static_cast<uint8_t>(column), ConsoleWhereY());
}

// ================================================================ AVATAR

// Waits until the command in EscBuffer has all its bytes, then runs it.
// Returns true once the command is done (run or written out as text).
static bool AvatarCommand() {
  const uint8_t* b = EscBuffer.ch;
  const int have = EscBuffer.len;
  switch (b[0]) {
    case 0x01:  // SYN 01 attr — set the attribute, blink bit included
      if (have < 2) return false;
      ConsoleAttr = b[1];
      return true;
    case 0x02:  // SYN 02 — blink on
      ConsoleAttr = static_cast<uint8_t>(ConsoleAttr | 0x80);
      return true;
    case 0x03:  // SYN 03 — cursor up
      CursorUp(1);
      return true;
    case 0x04:  // SYN 04 — cursor down
      CursorDown(1);
      return true;
    case 0x05:  // SYN 05 n — cursor left by n - 1
      if (have < 2) return false;
      CursorLeft(static_cast<int16_t>(b[1] - 1));
      return true;
    case 0x06:  // SYN 06 — cursor right
      CursorRight(1);
      return true;
    case 0x07:  // SYN 07 — clear to end of line
      ConsoleClearEol();
      return true;
    case 0x08:  // SYN 08 row col — cursor position, row first
      if (have < 3) return false;
      ConsoleGoto(b[2], b[1]);
      return true;
    case 0x0C:  // SYN FF — cyan on black, then clear the window
      ConsoleAttr = 3;
      ConsoleClear();
      return true;
    default:  // unknown: SYN and four bytes are shown
      if (have < 4) return false;
      LocalLeadAndBuffer(kSyn);
      return true;
  }
}

// ================================================================ ANSI

// The colour selection of ESC [ ... m: flags and colours taken apart, the
// parameters applied in order, the attribute put back together.
static void SelectColour(const int16_t* params, int count) {
  // ANSI colour number to PC colour number.
  static constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  bool bright = (ConsoleAttr & 0x08) != 0;
  bool blink = (ConsoleAttr & 0x80) != 0;
  uint8_t foreground = ConsoleAttr & 0x0F;
  uint8_t background = ConsoleAttr >> 4;
  for (int i = 0; i < count; i++) {
    int16_t p = params[i];
    if (p == 0) {
      bright = false;
      blink = false;
    } else if (p == 1) {
      bright = true;
    } else if (p == 5) {
      blink = true;
    } else if (p == 7) {
      uint8_t swap = foreground;
      foreground = background;
      background = swap;
    } else if (p == 8) {
      foreground = 0;
      background = 0;
    } else if (p >= 30 && p <= 37) {
      foreground = kPcColour[p - 30];
    } else if (p >= 40 && p <= 47) {
      background = kPcColour[p - 40];
    }
  }
  foreground = static_cast<uint8_t>((foreground & 0x07) | (bright ? 0x08 : 0));
  background = static_cast<uint8_t>((background & 0x07) | (blink ? 0x08 : 0));
  ConsoleAttr = static_cast<uint8_t>(foreground + 16 * background);
}

// One parameter field: blanks, sign, decimal or "$" hex, 32 bits; whatever
// does not convert counts as 0. The low 16 bits are kept.
static int16_t ParamValue(const uint8_t* field, int length) {
  // A "$" field counts by its value, not its digits: zeros after the "$"
  // are dropped before the conversion's eight-digit rule sees them.
  uint8_t kept[Text50::Capacity()];
  int n = 0, i = 0;
  while (i < length && field[i] == ' ') kept[n++] = field[i++];
  if (i < length && (field[i] == '+' || field[i] == '-')) kept[n++] = field[i++];
  if (i < length && field[i] == '$') {
    kept[n++] = field[i++];
    while (i + 1 < length && field[i] == '0' && std::isxdigit(field[i + 1])) i++;
  }
  while (i < length) kept[n++] = field[i++];
  int32_t value = 0;
  int errorPos = 0;
  if (!TextToInt32(kept, n, value, errorPos)) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

// The finals AnsiCommand acts on; any other is shown as text.
static bool KnownFinal(uint8_t c) {
  switch (c) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'J': case 'K':
    case 'f': case 'h': case 'l': case 'm': case 'p': case 's': case 'u':
      return true;
    default:
      return false;
  }
}

// What a parsed sequence does, by its final.
static void AnsiAction(uint8_t finalByte, const int16_t* params, int count) {
  switch (finalByte) {
    case 'H':  // ESC [ row ; col H — cursor position
    case 'f':  // ESC [ row ; col f — the same
      ConsoleGoto(static_cast<uint8_t>(params[1]), static_cast<uint8_t>(params[0]));
      break;
    case 'A':  // ESC [ n A — cursor up
      CursorUp(params[0]);
      break;
    case 'B':  // ESC [ n B — cursor down
      CursorDown(params[0]);
      break;
    case 'C':  // ESC [ n C — cursor right
      CursorRight(params[0]);
      break;
    case 'D':  // ESC [ n D — cursor left
      CursorLeft(params[0]);
      break;
    case 'J':  // ESC [ 2 J — clear the window; ESC [ J and ESC [ 1 J do nothing
      if (params[0] == 2) ConsoleClear();
      break;
    case 'K':  // ESC [ K — clear to end of line
      ConsoleClearEol();
      break;
    case 'm':  // ESC [ ... m — colours
      SelectColour(params, count);
      break;
    case 's':  // ESC [ s — save the cursor
      SavedCursor.column = static_cast<uint8_t>(ConsoleWhereX());
      SavedCursor.row = static_cast<uint8_t>(ConsoleWhereY());
      break;
    case 'u':  // ESC [ u — back to the saved cursor
      ConsoleGoto(SavedCursor.column, SavedCursor.row);
      break;
    default:  // ESC [ ... h / l / p — modes and key mapping, swallowed
      break;
  }
}

// Runs the escape sequence in EscBuffer, whose last byte is its final.
// Fields after the tenth are passed over: they neither count nor act.
static void AnsiCommand() {
  MirrorState = kMirrorText;
  const uint8_t* b = EscBuffer.ch;
  const int length = EscBuffer.len;
  // ESC x — not a sequence we know; ESC [ ... x — unknown final (or one
  // lost to overflow)
  if (b[0] != '[' || !KnownFinal(b[length - 1])) {
    LocalLeadAndBuffer(kEsc);
    return;
  }
  int16_t params[kMaxParams] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int count = 0;
  const uint8_t* p = b + 1;
  const uint8_t* end = b + length - 1;
  while (p < end) {
    const uint8_t* semi = static_cast<const uint8_t*>(memchr(p, ';', static_cast<size_t>(end - p)));
    const uint8_t* fieldEnd = semi != nullptr ? semi : end;
    if (count < kMaxParams) {
      params[count] = ParamValue(p, static_cast<int>(fieldEnd - p));
      count++;
    }
    p = semi != nullptr ? semi + 1 : end;
  }
  AnsiAction(b[length - 1], params, count);
}

// Byte classes for reading a whole sequence straight from the text.
enum CsiClass : uint8_t { kCsiOther, kCsiDigit, kCsiSemicolon, kCsiFinal };

static constexpr struct CsiTable {
  CsiClass of[256];
  constexpr CsiTable() : of() {
    for (int c = '0'; c <= '9'; c++) of[c] = kCsiDigit;
    of[static_cast<int>(';')] = kCsiSemicolon;
    const char* finals = "ABCDHJKfhlmpsu";
    for (const char* f = finals; *f; f++) of[static_cast<uint8_t>(*f)] = kCsiFinal;
  }
} kCsi;

// The end of the storage of the text MirrorWrite is reading (not of its
// bytes): a short copy may read up to it.
static const uint8_t* gTextLimit = nullptr;

static bool IsDigit(uint8_t c) { return static_cast<uint8_t>(c - '0') < 10; }

// Leaves the sequence from ESC at p to its final at q in EscBuffer, as
// collecting it byte by byte would have; the mirror is back at text.
static void KeepSequence(const uint8_t* p, const uint8_t* q) {
  const int length = static_cast<int>(q - p);  // after ESC, final included
  if (length <= 16 && p + 1 + 16 <= gTextLimit) {
    memcpy(EscBuffer.ch, p + 1, 16);  // a fixed copy: no call for the few bytes
  } else {
    memcpy(EscBuffer.ch, p + 1, static_cast<size_t>(length));
  }
  EscBuffer.len = static_cast<uint8_t>(length);
  MirrorState = kMirrorText;
}

// The colour code that DoorSetColor sends, ESC[0;3f;4b then ";1" and ";5"
// when asked for and "m": after the 0 the attribute no longer depends on
// the one before. Returns the byte after it, or nullptr.
static const uint8_t* QuickColour(const uint8_t* p, const uint8_t* end) {
  static constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (end - p < 10 || p[2] != '0' || p[3] != ';' || p[4] != '3' || p[6] != ';' || p[7] != '4') return nullptr;
  const uint8_t f = static_cast<uint8_t>(p[5] - '0');
  const uint8_t b = static_cast<uint8_t>(p[8] - '0');
  if (f > 7 || b > 7) return nullptr;
  const uint8_t* q = p + 9;
  uint8_t bright = 0, blink = 0;
  if (q + 1 < end && q[0] == ';' && q[1] == '1') {
    bright = 0x08;
    q += 2;
  }
  if (q + 1 < end && q[0] == ';' && q[1] == '5') {
    blink = 0x08;
    q += 2;
  }
  if (q == end || *q != 'm') return nullptr;
  KeepSequence(p, q);
  ConsoleAttr = static_cast<uint8_t>((kPcColour[f] | bright) + 16 * (kPcColour[b] | blink));
  return q + 1;
}

// The cursor code that DoorGotoXY sends, ESC[row;colH, with up to three
// digits each. Returns the byte after it, or nullptr.
static const uint8_t* QuickGoto(const uint8_t* p, const uint8_t* end) {
  const uint8_t* q = p + 2;
  int row = 0, column = 0, n = 0;
  for (; q < end && IsDigit(*q) && n < 3; q++, n++) row = row * 10 + (*q - '0');
  if (n == 0 || q == end || *q != ';') return nullptr;
  q++;
  n = 0;
  for (; q < end && IsDigit(*q) && n < 3; q++, n++) column = column * 10 + (*q - '0');
  if (n == 0 || q == end || *q != 'H') return nullptr;
  KeepSequence(p, q);
  ConsoleGoto(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
  return q + 1;
}

// The common case taken in one pass: ESC at `p` starts a sequence that
// ends in this text, has only digits and ";" before a known final and fits
// EscBuffer. It is parsed on the way, left in EscBuffer as the byte path
// would leave it, and run. Returns the byte after it, or nullptr when the
// sequence is anything else (the byte path then takes it).
static const uint8_t* QuickSequence(const uint8_t* p, const uint8_t* end) {
  if (end - p < 3 || p[1] != '[') return nullptr;
  if (const uint8_t* next = QuickColour(p, end)) return next;
  if (const uint8_t* next = QuickGoto(p, end)) return next;
  const uint8_t* q = p + 2;
  int16_t params[kMaxParams] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int count = 0;
  uint32_t value = 0;
  int digits = 0;
  for (; q < end; q++) {
    switch (kCsi.of[*q]) {
      case kCsiDigit:
        value = value * 10 + (*q - '0');
        if (++digits > 9) return nullptr;  // big numbers: the full conversion
        continue;
      case kCsiSemicolon:  // a field ends; an empty one counts as 0
        if (count < kMaxParams) params[count++] = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
        value = 0;
        digits = 0;
        continue;
      case kCsiFinal:
        break;
      case kCsiOther:
        return nullptr;
    }
    break;
  }
  if (q == end || q - p > 50) return nullptr;  // split, or past EscBuffer
  if (digits > 0 && count < kMaxParams) {  // the last field, unless ";" ended the text
    params[count++] = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
  }
  KeepSequence(p, q);
  AnsiAction(*q, params, count);
  return q + 1;
}

// ================================================================ state machine

// One byte through the parser. Inside a code every byte is data, control
// bytes, ESC and SYN included.
static void MirrorChar(uint8_t c) {
  switch (static_cast<MirrorMode>(MirrorState)) {
    case kMirrorText:
      switch (c) {
        case kSyn:  // SYN — an AVATAR command follows
          EscBuffer.Clear();
          MirrorState = kMirrorAvatar;
          break;
        case kFf:  // FF — clear the window, attribute kept
          ConsoleClear();
          break;
        case kDle:  // DLE — the next byte is literal
          MirrorState = kMirrorLiteral;
          break;
        case kEm:  // EM — a repeat follows
          EscBuffer.Clear();
          MirrorState = kMirrorRepeat;
          break;
        case kEsc:  // ESC — an escape sequence follows
          EscBuffer.Clear();
          MirrorState = kMirrorEscape;
          break;
        default:
          LocalByte(c);
          break;
      }
      break;
    case kMirrorAvatar:  // SYN code [parameters]
      EscBuffer.Append(c);
      if (AvatarCommand()) MirrorState = kMirrorText;
      break;
    case kMirrorEscape:  // ESC ... final — lost when the buffer is full
      EscBuffer.Append(c);
      if (c == '!' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) AnsiCommand();
      break;
    case kMirrorLiteral:  // DLE x — x drawn as a glyph, high bit dropped
      MirrorState = kMirrorText;
      LocalByte(c & 0x7F);
      break;
    case kMirrorRepeat:  // EM ch count — count copies of ch
      EscBuffer.Append(c);
      if (EscBuffer.len == 2) {
        MirrorState = kMirrorText;
        uint8_t run[255];
        memset(run, EscBuffer.ch[0], EscBuffer.ch[1]);
        LocalText(run, EscBuffer.ch[1]);
      }
      break;
    default:  // cannot happen: only this file sets the state
      MirrorState = kMirrorText;
      break;
  }
}

// Whether a byte ends an escape sequence: "!" or a letter.
static bool IsFinal(uint8_t c) { return c == '!' || static_cast<uint8_t>((c | 0x20) - 'a') < 26; }

// Inside an escape sequence: the bytes up to and including its final are
// collected in one go (the same bytes, the same loss past 50) and the
// sequence is run when its final is among them. Returns where it stopped.
static const uint8_t* EscapeSpan(const uint8_t* p, const uint8_t* end) {
  const uint8_t* q = p;
  while (q < end && !IsFinal(*q)) q++;
  const bool complete = q < end;
  if (complete) q++;
  EscBuffer.Append(p, static_cast<int>(q - p));
  if (complete) AnsiCommand();
  return q;
}

// Plain text in runs, so a run of printable bytes is one console write;
// codes whole where they arrive whole, other control bytes one at a time.
void MirrorWrite(const Text& text) {
  const uint8_t* p = text.ch;
  const uint8_t* const end = p + text.len;
  gTextLimit = text.ch + sizeof text.ch;
  while (p < end) {
    while (p < end && (MirrorState != kMirrorText || *p < 0x20)) {
      if (MirrorState == kMirrorEscape) {
        p = EscapeSpan(p, end);
        continue;
      }
      if (*p == kEsc && MirrorState == kMirrorText) {
        if (const uint8_t* next = QuickSequence(p, end)) {
          p = next;
          continue;
        }
      }
      MirrorChar(*p++);
    }
    const uint8_t* run = p;
    while (p < end && *p >= 0x20) p++;
    LocalText(run, static_cast<int>(p - run));
  }
}

void MirrorReset() {
  MirrorState = kMirrorText;
  EscBuffer.Clear();
  SavedCursor = {0, 0};
}
