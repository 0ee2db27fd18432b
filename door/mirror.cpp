// Local screen mirror: the outgoing stream's ANSI and AVATAR codes drawn on
// the local console. Plain text goes to the console in whole runs. Every
// code goes through one reader, ReadCode, whether it arrives whole or cut
// across writes: a code cut by the end of a write is collected in EscBuffer,
// and the next write reads it again from its lead-in, the collected bytes
// joined to the new ones. After a code EscBuffer holds its bytes (at most
// 50), the parse state a saved picture carries. Fixed storage, nothing
// allocated.
#include "door/mirror.h"

#include <cctype>
#include <cstring>

#include "console/console.h"
#include "text/codes.h"

uint8_t MirrorState = 0;
Text50 EscBuffer;
MirrorCursor SavedCursor = {0, 0};

// The values MirrorState takes.
enum MirrorMode : uint8_t {
  kMirrorText = 0,     // plain text
  kMirrorAvatar = 1,   // after SYN: an AVATAR command
  kMirrorEscape = 2,   // after ESC: an escape sequence
  kMirrorLiteral = 3,  // after DLE: the next byte is drawn as it is
  kMirrorRepeat = 4,   // after EM: a character and a count
};

static constexpr int kMaxParams = 10;
// DLE draws the byte after it with the high bit dropped.
static constexpr uint8_t kLiteralMask = 0x7F;

// ================================================================ drawing

// Most runs between codes are a few bytes: a plain loop beats memchr there.
static bool HasBell(const uint8_t* bytes, int count) {
  if (count >= 32) return memchr(bytes, kBel, static_cast<size_t>(count)) != nullptr;
  for (int i = 0; i < count; i++) {
    if (bytes[i] == kBel) return true;
  }
  return false;
}

// Draws bytes through the console's teletype writing; a bell becomes a
// blank cell instead of sounding. Copies only when there is a bell to
// replace.
static void LocalText(const uint8_t* bytes, int count) {
  if (count <= 0) return;
  if (HasBell(bytes, count)) {
    uint8_t muted[Text::Capacity()];
    for (int i = 0; i < count; i++) muted[i] = bytes[i] == kBel ? kNul : bytes[i];
    ConsoleWrite(muted, static_cast<size_t>(count));
    return;
  }
  ConsoleWrite(bytes, static_cast<size_t>(count));
}

static void LocalByte(uint8_t b) { LocalText(&b, 1); }

// A lead-in byte and the code's bytes after it, drawn as text (a code the
// mirror does not understand).
[[gnu::noinline]] static void LocalCode(uint8_t lead, const uint8_t* body, int length) {
  uint8_t shown[1 + Text50::Capacity()];
  shown[0] = lead;
  memcpy(shown + 1, body, static_cast<size_t>(length));
  LocalText(shown, 1 + length);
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

// ================================================================ reading a code

// What a byte is to the reader: in plain text a lead-in starts a code (FF
// acts alone); in an escape sequence digits and ";" make the parameters and
// a final ("!" or a letter) ends it.
// The order counts: the classes before kClassSemicolon are a field's bytes.
enum ByteClass : uint8_t { kClassOther, kClassLead, kClassDigit, kClassSemicolon, kClassFinal };

static constexpr struct ByteClasses {
  ByteClass of[256];
  constexpr ByteClasses() : of() {
    of[kFf] = of[kDle] = of[kSyn] = of[kEm] = of[kEsc] = kClassLead;
    for (int c = '0'; c <= '9'; c++) of[c] = kClassDigit;
    of[static_cast<int>(';')] = kClassSemicolon;
    of[static_cast<int>('!')] = kClassFinal;
    for (int c = 'A'; c <= 'Z'; c++) of[c] = of[c + 'a' - 'A'] = kClassFinal;
  }
} kClass;

// One code as read: its lead-in, its bytes after it, and for ESC [ the
// parameters taken on the way.
struct MirrorCode {
  uint8_t lead;
  const uint8_t* body;
  uint8_t finalByte;  // ESC [ ... final; 0 for an ESC with anything else after it
  int count;          // parameters that count: fields after the tenth are passed over
  // The fields as read, as many as 50 bytes hold; the first two are 1 when
  // not given.
  int16_t params[Text50::Capacity()];
};

// The bytes an AVATAR command takes after SYN, by its first.
static int AvatarLength(uint8_t command) {
  switch (command) {
    case 0x02: case 0x03: case 0x04: case 0x06: case 0x07: case kFf:
      return 1;
    case 0x01: case 0x05:
      return 2;
    case 0x08:
      return 3;
    default:  // unknown: shown with the three bytes after it
      return 4;
  }
}

// One parameter field: blanks, sign, decimal or "$" hex, 32 bits; whatever
// does not convert counts as 0. The low 16 bits are kept. Rare: kept out
// of line so the reader's loop stays small.
[[gnu::noinline, gnu::cold]] static int16_t ParamValue(const uint8_t* field, int length) {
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

static bool IsDigit(uint8_t c) { return static_cast<uint8_t>(c - '0') < 10; }

// The parameters end at the final `f`: those past the tenth do not count.
static const uint8_t* EndParams(MirrorCode& code, int count, const uint8_t* f) {
  code.count = count < kMaxParams ? count : kMaxParams;
  code.finalByte = *f;
  return f + 1;
}

// The parameters of ESC [ from `p` (after the "[") to the final, read in
// one pass. An empty field before the final is no field. Returns the byte
// after the final, or nullptr when none comes before `end`.
static const uint8_t* ReadParams(const uint8_t* p, const uint8_t* end, MirrorCode& code) {
  int count = 0;
  for (;;) {
    // The usual field, one or two digits before a ";" or the final, taken
    // without a loop when three bytes are there to look at.
    if (end - p >= 3 && IsDigit(p[0])) {
      const uint8_t* next = IsDigit(p[1]) ? p + 2 : p + 1;
      const uint8_t c = *next;
      if (c == ';' || kClass.of[c] == kClassFinal) {
        const int ones = p[0] - '0';
        code.params[count++] = static_cast<int16_t>(next == p + 1 ? ones : ones * 10 + (p[1] - '0'));
        if (c != ';') return EndParams(code, count, next);
        p = next + 1;
        continue;
      }
    }
    // Any other field: up to nine digits convert on the way, anything else
    // by the full conversion.
    const uint8_t* field = p;
    uint32_t value = 0;
    for (; p < end && IsDigit(*p); p++) value = value * 10 + static_cast<uint32_t>(*p - '0');
    bool digitsOnly = p - field <= 9;
    for (; p < end && kClass.of[*p] < kClassSemicolon; p++) digitsOnly = false;
    if (p == end) return nullptr;
    const bool last = *p != ';';
    if (!last || p > field) {
      code.params[count++] = digitsOnly ? static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu))
                                        : ParamValue(field, static_cast<int>(p - field));
    }
    if (last) return EndParams(code, count, p);
    p++;
  }
}

// An escape sequence from the byte after ESC to its final, however long.
// Only its first 50 bytes are kept: a final after them is lost, and the
// sequence is not run. Neither is ESC and anything but "[": finalByte
// stays 0 for both.
static const uint8_t* ReadEscape(const uint8_t* body, const uint8_t* end, MirrorCode& code) {
  const uint8_t* kept = end - body > Text50::Capacity() ? body + Text50::Capacity() : end;
  if (body < kept && *body == '[') {
    code.params[0] = code.params[1] = 1;  // the two an action reads when missing
    if (const uint8_t* stop = ReadParams(body + 1, kept, code)) return stop;
  }
  code.finalByte = 0;
  const uint8_t* p = body;
  while (p < end && kClass.of[*p] != kClassFinal) p++;
  return p < end ? p + 1 : nullptr;
}

// The one reader of codes: the code `lead` starts, from its bytes after the
// lead-in, body..end. Returns the byte after the code, or nullptr when it
// goes on past end. Inside a code every byte is data, control bytes, ESC
// and SYN included.
static const uint8_t* ReadCode(uint8_t lead, const uint8_t* body, const uint8_t* end, MirrorCode& code) {
  code.lead = lead;
  code.body = body;
  const uint8_t* stop;
  if (lead == kEsc) {
    stop = ReadEscape(body, end, code);
  } else {
    int length = 0;                                      // FF stands alone
    if (lead == kSyn) length = body < end ? AvatarLength(*body) : 1;  // SYN command [parameters]
    if (lead == kEm) length = 2;                         // EM character count
    if (lead == kDle) length = 1;                        // DLE x
    stop = end - body >= length ? body + length : nullptr;
  }
  return stop;
}

// ================================================================ AVATAR

// Runs the complete command in b (its bytes after SYN).
static void AvatarCommand(const uint8_t* b) {
  switch (b[0]) {
    case 0x01:  // SYN 01 attr — set the attribute, blink bit included
      ConsoleSetAttr(b[1]);
      break;
    case 0x02:  // SYN 02 — blink on
      ConsoleSetAttr(static_cast<uint8_t>(ConsoleCurrentAttr() | kAttrBlink));
      break;
    case 0x03:  // SYN 03 — cursor up
      CursorUp(1);
      break;
    case 0x04:  // SYN 04 — cursor down
      CursorDown(1);
      break;
    case 0x05:  // SYN 05 n — cursor left by n - 1
      CursorLeft(static_cast<int16_t>(b[1] - 1));
      break;
    case 0x06:  // SYN 06 — cursor right
      CursorRight(1);
      break;
    case 0x07:  // SYN 07 — clear to end of line
      ConsoleClearEol();
      break;
    case 0x08:  // SYN 08 row col — cursor position, row first
      ConsoleGoto(b[2], b[1]);
      break;
    case kFf:  // SYN FF — cyan on black, then clear the window
      ConsoleSetAttr(PcAttr(kCyan, kBlack));
      ConsoleClear();
      break;
    default:  // unknown: SYN and four bytes are shown
      LocalCode(kSyn, b, 4);
      break;
  }
}

// ================================================================ ANSI

// What each colour parameter below 48 does to the attribute: keeps the
// bits in `keep`, sets those in `set`. The colours (bits 0-2 and 4-6) and
// the flags (bright, bit 3; blink, bit 7) are apart; reverse video (7) is
// the one parameter a mask cannot say. Others do nothing.
struct ColourStep {
  uint8_t keep;
  uint8_t set;
};

static constexpr uint8_t kForegroundBits = 0x07;
static constexpr uint8_t kBackgroundBits = 0x70;

static constexpr struct ColourSteps {
  ColourStep of[48];
  constexpr ColourSteps() : of() {
    for (ColourStep& step : of) step = {0xFF, 0};
    of[0] = {static_cast<uint8_t>(~(kAttrBright | kAttrBlink)), 0};
    of[1] = {0xFF, kAttrBright};
    of[5] = {0xFF, kAttrBlink};
    of[8] = {static_cast<uint8_t>(~(kForegroundBits | kBackgroundBits)), 0};
    for (int c = 0; c < 8; c++) {
      of[30 + c] = {static_cast<uint8_t>(~kForegroundBits), kPcToAnsi[c]};
      of[40 + c] = {static_cast<uint8_t>(~kBackgroundBits), static_cast<uint8_t>(kPcToAnsi[c] << 4)};
    }
  }
} kColourStep;

// The colour selection of ESC [ ... m: the parameters applied in order.
static void SelectColour(const int16_t* params, int count) {
  uint8_t attr = ConsoleCurrentAttr();
  for (int i = 0; i < count; i++) {
    const int16_t p = params[i];
    if (static_cast<uint16_t>(p) >= 48) continue;
    if (p == 7) {  // the colours swap, the flags stay
      attr = static_cast<uint8_t>((attr & (kAttrBright | kAttrBlink)) | ((attr & kForegroundBits) << 4) |
                                  ((attr & kBackgroundBits) >> 4));
    } else {
      attr = static_cast<uint8_t>((attr & kColourStep.of[p].keep) | kColourStep.of[p].set);
    }
  }
  ConsoleSetAttr(attr);
}

// What a sequence does, by its final. False for a final it does not know.
static bool AnsiAction(uint8_t finalByte, const int16_t* params, int count) {
  if (finalByte == 'm') {  // ESC [ ... m — colours (the most frequent, first)
    SelectColour(params, count);
    return true;
  }
  switch (finalByte) {
    case 'H':  // ESC [ row ; col H — cursor position
    case 'f':  // ESC [ row ; col f — the same
      ConsoleGoto(static_cast<uint8_t>(params[1]), static_cast<uint8_t>(params[0]));
      return true;
    case 'A':  // ESC [ n A — cursor up
      CursorUp(params[0]);
      return true;
    case 'B':  // ESC [ n B — cursor down
      CursorDown(params[0]);
      return true;
    case 'C':  // ESC [ n C — cursor right
      CursorRight(params[0]);
      return true;
    case 'D':  // ESC [ n D — cursor left
      CursorLeft(params[0]);
      return true;
    case 'J':  // ESC [ 2 J — clear the window; ESC [ J and ESC [ 1 J do nothing
      if (params[0] == 2) ConsoleClear();
      return true;
    case 'K':  // ESC [ K — clear to end of line
      ConsoleClearEol();
      return true;
    case 's':  // ESC [ s — save the cursor
      SavedCursor.column = static_cast<uint8_t>(ConsoleWhereX());
      SavedCursor.row = static_cast<uint8_t>(ConsoleWhereY());
      return true;
    case 'u':  // ESC [ u — back to the saved cursor
      ConsoleGoto(SavedCursor.column, SavedCursor.row);
      return true;
    case 'h':  // ESC [ ... h / l — modes, swallowed
    case 'l':
    case 'p':  // ESC [ ... p — key mapping, swallowed
      return true;
    default:
      return false;
  }
}

// ================================================================ the stream

// The lead-in of the code being collected, by MirrorState.
static constexpr uint8_t kLeadOf[] = {0, kSyn, kEsc, kDle, kEm};

static MirrorMode ModeOf(uint8_t lead) {
  for (uint8_t mode = kMirrorAvatar; mode <= kMirrorRepeat; mode++) {
    if (kLeadOf[mode] == lead) return static_cast<MirrorMode>(mode);
  }
  return kMirrorText;
}

// SYN, EM and ESC collect their bytes in EscBuffer; DLE and FF leave it.
static bool Collects(uint8_t lead) { return lead == kSyn || lead == kEm || lead == kEsc; }

// Runs a complete code other than an escape sequence.
[[gnu::noinline]] static void RunOtherCode(const MirrorCode& code) {
  const uint8_t* b = code.body;
  switch (code.lead) {
    case kSyn:
      AvatarCommand(b);
      break;
    case kEm: {  // EM ch count — count copies of ch
      uint8_t run[Text::Capacity()];
      memset(run, b[0], b[1]);
      LocalText(run, b[1]);
      break;
    }
    case kDle:  // DLE x — x drawn as a glyph, high bit dropped
      LocalByte(b[0] & kLiteralMask);
      break;
    default:  // FF — clear the window, attribute kept
      ConsoleClear();
      break;
  }
}

// Runs a complete code, which ends before `stop`.
static void RunCode(const MirrorCode& code, const uint8_t* stop) {
  if (code.lead != kEsc) {
    RunOtherCode(code);
    return;
  }
  // Shown instead of run: ESC and anything but "[", a sequence whose final
  // was lost, and a final that means nothing here.
  if (code.finalByte == 0 || !AnsiAction(code.finalByte, code.params, code.count)) {
    const int length = static_cast<int>(stop - code.body);
    LocalCode(kEsc, code.body, length < Text50::Capacity() ? length : Text50::Capacity());
  }
}

// A code's bytes into EscBuffer, past 50 bytes the rest lost. A short code
// is copied in one fixed 16-byte move, more than it needs, when the
// storage its bytes sit in reaches to `limit`: cheaper than a call.
static void Collect(const uint8_t* body, int length, const uint8_t* limit) {
  constexpr int kMove = 16;
  if (length <= kMove && body + kMove <= limit) {
    memcpy(EscBuffer.ch, body, kMove);
    EscBuffer.len = static_cast<uint8_t>(length);
    return;
  }
  EscBuffer.Assign(body, length);
}

// The code `lead` starts, read from the bytes after it in this write: run
// when complete, else collected to go on in the next write. Returns where
// the text goes on. The text's storage runs to `limit`.
static const uint8_t* TakeCode(uint8_t lead, const uint8_t* body, const uint8_t* end, const uint8_t* limit) {
  MirrorCode code;
  const uint8_t* stop = ReadCode(lead, body, end, code);
  const uint8_t* taken = stop != nullptr ? stop : end;
  if (Collects(lead)) Collect(body, static_cast<int>(taken - body), limit);
  if (stop == nullptr) {
    MirrorState = ModeOf(lead);
    return end;
  }
  RunCode(code, stop);
  return stop;
}

// A code the last write cut: read again from its lead-in with the bytes
// collected so far joined to this write's. Returns where the text goes on.
static const uint8_t* GoOnWithCode(const uint8_t* p, const uint8_t* end) {
  const uint8_t lead = kLeadOf[MirrorState];
  const int held = Collects(lead) ? EscBuffer.len : 0;
  uint8_t joined[Text50::Capacity() + Text::Capacity()];
  memcpy(joined, EscBuffer.ch, static_cast<size_t>(held));
  memcpy(joined + held, p, static_cast<size_t>(end - p));
  MirrorCode code;
  const uint8_t* stop = ReadCode(lead, joined, joined + held + (end - p), code);
  const uint8_t* taken = stop != nullptr ? p + (stop - joined - held) : end;
  if (Collects(lead)) EscBuffer.Append(p, static_cast<int>(taken - p));
  if (stop == nullptr) return end;
  MirrorState = kMirrorText;
  RunCode(code, stop);
  return taken;
}

void MirrorWrite(const Text& text) {
  const uint8_t* p = text.ch;
  const uint8_t* const end = p + text.len;
  if (MirrorState > kMirrorRepeat) MirrorState = kMirrorText;  // not a state of ours: start afresh
  if (MirrorState != kMirrorText && p < end) p = GoOnWithCode(p, end);
  while (p < end) {
    // Text up to the next lead-in in one run; CR, LF, BS and the other
    // control bytes that start no code go with it to the console.
    const uint8_t* run = p;
    while (p < end && kClass.of[*p] != kClassLead) p++;
    if (p > run) LocalText(run, static_cast<int>(p - run));
    if (p == end) break;
    const uint8_t lead = *p++;
    p = TakeCode(lead, p, end, text.ch + sizeof text.ch);
  }
}

void MirrorReset() {
  MirrorState = kMirrorText;
  EscBuffer.Clear();
  SavedCursor = {0, 0};
}

MirrorSaved MirrorSave() { return MirrorSaved{MirrorState, EscBuffer, SavedCursor}; }

void MirrorRestore(const MirrorSaved& saved) {
  MirrorState = saved.state;
  EscBuffer = saved.esc;
  SavedCursor = saved.cursor;
}
