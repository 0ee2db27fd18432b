// Local screen mirror: the outgoing stream's ANSI and AVATAR codes drawn on
// the local console. MirrorWrite is a switch on the parse state kept in one
// record, so a code cut by the end of a write goes on in the next. Plain
// text goes to the console a run at a time (up to the next lead-in); an
// AVATAR code, a repeat and a literal a byte at a time; an escape sequence
// is read up to its final from this write's bytes, or from the record's
// when it began in an earlier write. Fixed storage, nothing allocated.
#include "door/mirror.h"

#include <cctype>
#include <cstring>

#include "console/console.h"
#include "door/avatar.h"
#include "text/codes.h"

// The code being read and the saved cursor. Owned here; touched by the
// main thread only (DoorWrite's), so no lock.
static MirrorSaved M;

static constexpr int kCodeCapacity = Text50::Capacity();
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

// A lead-in byte and the code's bytes after it, drawn as text (a code the
// mirror does not understand).
static void LocalCode(uint8_t lead, const uint8_t* body, int length) {
  uint8_t shown[1 + kCodeCapacity];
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

// ================================================================ AVATAR

static_assert(kAvatarUnknownLength <= kCodeCapacity, "a whole AVATAR command fits the code record");

// Runs the complete command in b (its bytes after SYN).
static void RunAvatarCommand(const uint8_t* b) {
  switch (b[0]) {
    case kAvatarAttr:  // SYN 01 attr — set the attribute, blink bit included
      ConsoleSetAttr(b[1]);
      break;
    case kAvatarBlink:  // SYN 02 — blink on
      ConsoleSetAttr(static_cast<uint8_t>(ConsoleCurrentAttr() | kAttrBlink));
      break;
    case kAvatarUp:  // SYN 03 — cursor up
      CursorUp(1);
      break;
    case kAvatarDown:  // SYN 04 — cursor down
      CursorDown(1);
      break;
    case kAvatarLeft:  // SYN 05 n — cursor left by n - 1
      CursorLeft(static_cast<int16_t>(b[1] - 1));
      break;
    case kAvatarRight:  // SYN 06 — cursor right
      CursorRight(1);
      break;
    case kAvatarClearEol:  // SYN 07 — clear to end of line
      ConsoleClearEol();
      break;
    case kAvatarGoto:  // SYN 08 row col — cursor position, row first
      ConsoleGoto(b[2], b[1]);
      break;
    case kAvatarClear:  // SYN FF — cyan on black, then clear the window
      ConsoleSetAttr(PcAttr(kCyan, kBlack));
      ConsoleClear();
      break;
    default:  // unknown: SYN and the bytes it holds are shown
      LocalCode(kSyn, b, kAvatarUnknownLength);
      break;
  }
}

// ================================================================ ANSI parameters

static bool IsDigit(uint8_t c) { return static_cast<uint8_t>(c - '0') < 10; }

// What a byte is inside an escape sequence: "!" and the letters end it,
// ";" ends a parameter field, anything else belongs to the field.
enum SequenceByte : uint8_t { kInField, kFieldEnd, kFinal };

static constexpr struct SequenceBytes {
  SequenceByte of[256];
  constexpr SequenceBytes() : of() {
    of[static_cast<int>(';')] = kFieldEnd;
    of[static_cast<int>('!')] = kFinal;
    for (int c = 'A'; c <= 'Z'; c++) of[c] = of[c + 'a' - 'A'] = kFinal;
  }
} kSequence;

static int16_t Low16(uint32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu)); }

// One parameter field that is not plain digits: blanks, sign, decimal or
// "$" hex, 32 bits; whatever does not convert counts as 0. The low 16 bits
// are kept.
static int16_t ParamValue(const uint8_t* field, int length) {
  // A "$" field counts by its value, not its digits: zeros after the "$"
  // are dropped before the conversion's eight-digit rule sees them.
  uint8_t kept[kCodeCapacity];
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
  return Low16(static_cast<uint32_t>(value));
}

// An escape sequence as read: when it is ESC [ with its final among its
// first 50 bytes, the final and the parameters. Only the first ten count;
// the first two are 1 when not given.
struct Sequence {
  bool csi;
  uint8_t finalByte;
  int count;  // parameters that count
  int16_t params[kCodeCapacity];  // as many fields as 50 bytes hold
};

// The sequence's parameters end at the final `f`.
static const uint8_t* EndParams(Sequence& seq, int count, const uint8_t* f) {
  seq.count = count < kMaxParams ? count : kMaxParams;
  seq.finalByte = *f;
  return f + 1;
}

// The parameters of ESC [ from p (after the "[") to the final, read in one
// pass, fields cut at ";". A field of up to nine digits converts on the
// way, any other through ParamValue; an empty one is 0, but an empty field
// before the final is no field. Returns the byte after the final, or
// nullptr when none comes before end.
static const uint8_t* ReadParams(const uint8_t* p, const uint8_t* end, Sequence& seq) {
  int count = 0;
  for (;;) {
    // The usual field, one or two digits (what the door sends), taken
    // without a loop when three bytes are there to look at.
    if (end - p >= 3 && IsDigit(p[0])) {
      const uint8_t* next = IsDigit(p[1]) ? p + 2 : p + 1;
      if (kSequence.of[*next] != kInField) {
        const int ones = p[0] - '0';
        seq.params[count++] = static_cast<int16_t>(next == p + 1 ? ones : ones * 10 + (p[1] - '0'));
        if (kSequence.of[*next] == kFinal) return EndParams(seq, count, next);
        p = next + 1;
        continue;
      }
    }
    const uint8_t* field = p;
    uint32_t digits = 0;
    for (; p < end && IsDigit(*p); p++) digits = digits * 10 + static_cast<uint32_t>(*p - '0');
    bool plain = p - field <= 9;
    for (; p < end && kSequence.of[*p] == kInField; p++) plain = false;
    if (p == end) return nullptr;
    const bool last = kSequence.of[*p] == kFinal;
    if (!last || p > field) {
      seq.params[count++] = plain ? Low16(digits) : ParamValue(field, static_cast<int>(p - field));
    }
    if (last) return EndParams(seq, count, p);
    p++;
  }
}

// The sequence whose bytes after ESC start at b, read up to its final.
// Only its first 50 bytes are kept: a final after them is lost, and the
// sequence is not run; neither is ESC and anything but "[". Returns the
// byte after the final, or nullptr when none comes before end.
static const uint8_t* ReadSequence(const uint8_t* b, const uint8_t* end, Sequence& seq) {
  const uint8_t* kept = end - b > kCodeCapacity ? b + kCodeCapacity : end;
  if (b < kept && *b == '[') {
    seq.params[0] = seq.params[1] = 1;
    if (const uint8_t* stop = ReadParams(b + 1, kept, seq)) {
      seq.csi = true;
      return stop;
    }
  }
  seq.csi = false;
  while (b < end && kSequence.of[*b] != kFinal) b++;
  return b < end ? b + 1 : nullptr;
}

// ================================================================ ANSI colours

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

// ================================================================ ANSI sequences

// Runs ESC [ params final. False for a final it does not know.
static bool AnsiCommand(const Sequence& seq) {
  const int16_t* params = seq.params;
  switch (seq.finalByte) {
    case 'm':  // ESC [ ... m — colours
      SelectColour(params, seq.count);
      return true;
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
      M.savedColumn = static_cast<uint8_t>(ConsoleWhereX());
      M.savedRow = static_cast<uint8_t>(ConsoleWhereY());
      return true;
    case 'u':  // ESC [ u — back to the saved cursor
      ConsoleGoto(M.savedColumn, M.savedRow);
      return true;
    case 'h':  // ESC [ ... h / l — modes, swallowed
    case 'l':
    case 'p':  // ESC [ ... p — key mapping, swallowed
      return true;
    default:
      return false;
  }
}

// An escape sequence has ended: its `length` bytes after ESC, of which b
// holds the first 50 at least. Drawn as text, ESC and the bytes kept, when
// it is not run.
static void SequenceEnded(const uint8_t* b, int length, const Sequence& seq) {
  if (seq.csi && AnsiCommand(seq)) return;
  LocalCode(kEsc, b, length < kCodeCapacity ? length : kCodeCapacity);
}

// ================================================================ the stream

// Bytes that start a code in plain text (FF acts alone).
static constexpr struct LeadIns {
  bool of[256];
  constexpr LeadIns() : of() { of[kFf] = of[kDle] = of[kSyn] = of[kEm] = of[kEsc] = true; }
} kLeadIn;

// A byte of an AVATAR command or a repeat (never more than
// kAvatarUnknownLength).
static void Keep(uint8_t b) { M.code.ch[M.code.len++] = b; }

// Back to plain text; the code's bytes are forgotten, so a record in plain
// text holds none.
static void EndCode() {
  M.mode = MirrorMode::kText;
  M.code.Clear();
}

// A lead-in met in plain text.
static void StartCode(uint8_t lead) {
  switch (lead) {
    case kSyn:  // SYN command [bytes] — an AVATAR command
      M.mode = MirrorMode::kAvatar;
      break;
    case kEsc:  // ESC ... final — an escape sequence
      M.mode = MirrorMode::kEscape;
      break;
    case kEm:  // EM ch count — a repeat
      M.mode = MirrorMode::kRepeat;
      break;
    case kDle:  // DLE x — x drawn as it is
      M.mode = MirrorMode::kLiteral;
      break;
    default:  // FF — clear the window, attribute kept
      ConsoleClear();
      break;
  }
}

void MirrorWrite(const Text& text) {
  const uint8_t* p = text.ch;
  const uint8_t* const end = p + text.len;
  // Inside a code every byte is data, control bytes, ESC and SYN included.
  while (p < end) {
    switch (M.mode) {
      case MirrorMode::kText: {
        // Text up to the next lead-in in one run; CR, LF, BS and the other
        // control bytes that start no code go with it to the console.
        const uint8_t* run = p;
        while (p < end && !kLeadIn.of[*p]) p++;
        if (p > run) LocalText(run, static_cast<int>(p - run));
        if (p == end) break;
        StartCode(*p++);
        if (M.mode != MirrorMode::kEscape) break;
        [[fallthrough]];  // the sequence just begun, read at once
      }
      case MirrorMode::kEscape: {
        // Read where its bytes are: in this write when it began here, else
        // in the record, this write's bytes up to the final joined to them.
        const uint8_t* from = p;
        const int held = M.code.len;
        const uint8_t* bytes = from;
        const uint8_t* bytesEnd = end;
        if (held > 0) {
          while (p < end && kSequence.of[*p] != kFinal) p++;
          if (p < end) p++;
          M.code.Append(from, static_cast<int>(p - from));
          if (kSequence.of[p[-1]] != kFinal) break;  // no final yet
          bytes = M.code.ch;
          bytesEnd = bytes + M.code.len;  // past 50 bytes the final is lost: not run
        }
        Sequence seq;
        const uint8_t* stop = ReadSequence(bytes, bytesEnd, seq);
        if (held == 0) {
          if (stop == nullptr) {  // goes on in the next write
            M.code.Append(from, static_cast<int>(end - from));
            p = end;
            break;
          }
          p = stop;
        }
        SequenceEnded(bytes, held + static_cast<int>(p - from), seq);
        EndCode();
        break;
      }
      case MirrorMode::kAvatar:
        Keep(*p++);
        if (M.code.len == AvatarLength(M.code.ch[0])) {
          RunAvatarCommand(M.code.ch);
          EndCode();
        }
        break;
      case MirrorMode::kLiteral: {  // DLE x — x drawn as a glyph, high bit dropped
        const uint8_t shown = *p++ & kLiteralMask;
        LocalText(&shown, 1);
        EndCode();
        break;
      }
      case MirrorMode::kRepeat:  // EM ch count — count copies of ch, not read as codes
        Keep(*p++);
        if (M.code.len == 2) {
          uint8_t run[Text::Capacity()];
          memset(run, M.code.ch[0], M.code.ch[1]);
          LocalText(run, M.code.ch[1]);
          EndCode();
        }
        break;
    }
  }
}

bool MirrorMidCode() { return M.mode != MirrorMode::kText; }

void MirrorReset() { M = MirrorSaved{}; }

MirrorSaved MirrorSave() { return M; }

void MirrorRestore(const MirrorSaved& saved) { M = saved; }
