// Remote output: the exact bytes of every code on the wire, AVATAR run
// packing, one write per text, and the mirror seeing what was sent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "door/door.h"
#include "door/mirror.h"
#include "tests/support/harness.h"

// Takes the literal as an array so that its length is known at compile time. A std::string built
// from a plain pointer would stop at the first zero byte and cut "\x16\x08\x00\x00" to two bytes.
template <size_t N>
static std::string B(const char (&s)[N]) {
  // N counts the zero the compiler adds after the literal, so one is taken off.
  return std::string(s, N - 1);
}

// The length comes from the string, not from a terminator, so zero bytes and codes pass through
// unchanged.
static Text T(const std::string& s) {
  return Text(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()));
}

static std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.ch), t.len); }

// Lets a failed comparison print control bytes readably: "\x16\x07" becomes "16 07 ".
static std::string Hex(const std::string& s) {
  std::string out;
  // Two digits, a blank and the closing zero fill the four bytes exactly.
  char h[4];
  // The bytes must be unsigned here: a negative char would widen to FFFFFFDB and be cut off in the
  // buffer.
  for (unsigned char c : s) {
    snprintf(h, sizeof h, "%02X ", c);
    out += h;
  }
  return out;
}

// ================================================================ codes

struct CodeCase {
  const char* name;
  DoorTermMode mode;
  // A plain function pointer, so the lambdas in the table can capture nothing and carry their
  // arguments as constants.
  void (*op)();
  std::string want;
};

// AVATAR sends the row before the column, one byte each, so 300 goes out as 2C and -3 as FD. ANSI
// numbers colours with red and blue swapped: in 1E the low three bits of the foreground are 6,
// sent as 33, background 1 is sent as 44, and the bright bit adds 1. The top bit, as in 8C, adds 5
// for blink.
TEST(Output, CodeBytesInBothCodeSets) {
  const CodeCase cases[] = {
      {"goto 1,24", kDoorAnsi, [] { DoorGotoXY(1, 24); }, B("\x1b[24;1H")},
      {"goto 1,24", kDoorAvatar, [] { DoorGotoXY(1, 24); }, B("\x16\x08\x18\x01")},
      {"goto 80,25", kDoorAnsi, [] { DoorGotoXY(80, 25); }, B("\x1b[25;80H")},
      {"goto 80,25", kDoorAvatar, [] { DoorGotoXY(80, 25); }, B("\x16\x08\x19\x50")},
      {"goto unchecked", kDoorAnsi, [] { DoorGotoXY(-3, 300); }, B("\x1b[300;-3H")},
      {"goto low bytes", kDoorAvatar, [] { DoorGotoXY(-3, 300); }, B("\x16\x08\x2C\xFD")},
      {"goto 0,0", kDoorAvatar, [] { DoorGotoXY(0, 0); }, B("\x16\x08\x00\x00")},
      {"colour 07", kDoorAnsi, [] { DoorSetColor(0x07); }, B("\x1b[0;37;40m")},
      {"colour 1E", kDoorAnsi, [] { DoorSetColor(0x1E); }, B("\x1b[0;33;44;1m")},
      {"colour 8C", kDoorAnsi, [] { DoorSetColor(0x8C); }, B("\x1b[0;31;40;1;5m")},
      {"colour 00", kDoorAnsi, [] { DoorSetColor(0x00); }, B("\x1b[0;30;40m")},
      {"colour 5A", kDoorAnsi, [] { DoorSetColor(0x5A); }, B("\x1b[0;32;45;1m")},
      {"colour 63", kDoorAnsi, [] { DoorSetColor(0x63); }, B("\x1b[0;36;43m")},
      {"colour F0", kDoorAnsi, [] { DoorSetColor(0xF0); }, B("\x1b[0;30;47;5m")},
      {"colour 1E", kDoorAvatar, [] { DoorSetColor(0x1E); }, B("\x16\x01\x1E")},
      {"colour 00", kDoorAvatar, [] { DoorSetColor(0x00); }, B("\x16\x01\x00")},
      {"colour 8C", kDoorAvatar, [] { DoorSetColor(0x8C); }, B("\x16\x01\x8C")},
      {"clear to end of line", kDoorAnsi, [] { DoorClrEol(); }, B("\x1b[K")},
      {"clear to end of line", kDoorAvatar, [] { DoorClrEol(); }, B("\x16\x07")},
      {"clear screen", kDoorAnsi, [] { DoorClrScr(); }, B("\x1b[2J")},
      {"clear screen", kDoorAvatar, [] { DoorClrScr(); }, B("\x0C")},
  };
  for (const CodeCase& c : cases) {
    // Each case starts from a reset, and the mode is set after it, so no case inherits the mode or
    // cursor of the one before.
    ResetAll();
    Wire wire;
    DoorSetTermMode(c.mode);
    c.op();
    EXPECT_EQ(Hex(wire.Take()), Hex(c.want)) << c.name << ", mode " << int(c.mode);
  }
}

TEST(Output, PlainModeSendsNoCodesAndTextUnchanged) {
  void (*const ops[])() = {[] { DoorGotoXY(5, 5); }, [] { DoorSetColor(0x1E); }, [] { DoorClrEol(); },
                           [] { DoorClrScr(); }};
  for (DoorTermMode mode : {kDoorPlain}) {
    for (auto op : ops) {
      ResetAll();
      Wire wire;
      DoorSetTermMode(mode);
      // Puts text, a moved cursor and a colour on the screen first, so that a clear or a move
      // carried out locally would have something to change.
      MirrorWrite(T("\x1b[3;4Habc\x1b[0;31;44m"));
      const std::string before = ConsoleDump(true);
      op();
      EXPECT_EQ(wire.Take(), "") << "mode " << int(mode);
      EXPECT_EQ(ConsoleDump(true), before) << "mode " << int(mode);
    }
    ResetAll();
    Wire wire;
    DoorSetTermMode(mode);
    // Holds a run long enough to pack, an ANSI clear and an AVATAR colour code: in plain mode all
    // of it must go out byte for byte.
    const std::string text = B("AAAAAAAA\x19\x1b[2J\x16\x01\x1E");
    DoorWrite(T(text));
    EXPECT_EQ(Hex(wire.Take()), Hex(text)) << "mode " << int(mode);
  }
}

// ================================================================ run packing

struct PackCase {
  const char* name;
  std::string in;
  std::string out;
};

// A run becomes 0x19, the byte and a count. Five or more equal bytes are packed anywhere; four are
// packed when something follows them, but stay as they are at the end of the text; three never
// are. The table serves the packer alone, the wire and the mirror, so a new case is tested in all
// three.
static std::vector<PackCase> PackCases() {
  // The longest run in the table: its count, FF, just fits the single count byte.
  const std::string a255(255, 'A');
  return {
      {"empty", "", ""},
      {"five equal", "AAAAA", B("\x19" "A\x05")},
      {"four equal alone", "AAAA", "AAAA"},
      {"x then four equal", "xAAAA", "xAAAA"},
      {"x then five equal", "xAAAAA", B("x\x19" "A\x05")},
      {"four equal then x", "AAAAx", B("\x19" "A\x04" "x")},
      {"three equal", "AAA", "AAA"},
      {"three equal inside", "xAAAy1234", "xAAAy1234"},
      {"255 equal", a255, B("\x19" "A\xFF")},
      {"254 equal then x", std::string(254, 'A') + "x", B("\x19" "A\xFE" "x")},
      {"a lone 0x19 is sent as it is", B("a\x19" "b"), B("a\x19" "b")},
      {"0x19 before a run", B("\x19" "AAAAA"), B("\x19\x19" "A\x05")},
      {"five 0x19 bytes", B("\x19\x19\x19\x19\x19"), B("\x19\x19\x05")},
      {"control bytes alike", B("\x1b\x1b\x1b\x1b\x1b[K"), B("\x19\x1b\x05[K")},
      {"two runs", "AAAAABBBBBC", B("\x19" "A\x05\x19" "B\x05" "C")},
      // The bound uses the length after the first replacement: BBBB now ends the text.
      {"second run of four at the new end", "AAAAAxBBBB", B("\x19" "A\x05" "xBBBB")},
      {"second run of five at the new end", "AAAAAxBBBBB", B("\x19" "A\x05" "x\x19" "B\x05")},
      {"blanks of a screen row", "|" + std::string(78, ' ') + "|", B("|\x19 \x4E|")},
      {"block cells", B("\xDB\xDB\xDB\xDB\xDB\xDB\xB0\xB0\xB0\xB0\xB0"), B("\x19\xDB\x06\x19\xB0\x05")},
  };
}

TEST(Output, PackRunsTable) {
  for (const PackCase& c : PackCases()) {
    Text t = T(c.in);
    // Packs in place, so the same text is then compared with the expected bytes.
    DoorPackRuns(t);
    EXPECT_EQ(Hex(Str(t)), Hex(c.out)) << c.name;
  }
}

TEST(Output, AvatarTextIsPackedOnTheWire) {
  for (const PackCase& c : PackCases()) {
    ResetAll();
    Wire wire;
    DoorSetTermMode(kDoorAvatar);
    DoorWrite(T(c.in));
    EXPECT_EQ(Hex(wire.Take()), Hex(c.out)) << c.name;
  }
  // Not in ANSI.
  ResetAll();
  // No mode is set after this reset, and eight equal bytes, well over the packing limit, still go
  // out as they are.
  Wire wire;
  DoorWrite(T("AAAAAAAA"));
  EXPECT_EQ(wire.Take(), "AAAAAAAA");
}

// AA and AAA would make a run of five if joined, and so would BBBB and B. Taken singly each is too
// short or a bare four at its end, so nothing is packed.
TEST(Output, EachWriteIsPackedOnItsOwn) {
  ResetAll();
  Wire wire;
  DoorSetTermMode(kDoorAvatar);
  DoorWrite(T("AA"));
  DoorWrite(T("AAA"));
  DoorWrite(T("BBBB"));
  DoorWrite(T("B"));
  EXPECT_EQ(wire.Take(), "AAAAABBBBB");
}

TEST(Output, MirrorSeesTheBytesSent) {
  // Whatever went out, the mirror drew exactly that: the same screen as a
  // fresh mirror fed the wire bytes.
  std::vector<PackCase> cases = PackCases();
  // The expected bytes are left empty because this test compares screens and reads just the input.
  cases.push_back({"codes and runs", B("\x16\x01\x1E\x16\x08\x03\x05" "====== \x16\x07\x0C" "xxxxx"), ""});
  for (const PackCase& c : cases) {
    ResetAll();
    std::string sent;
    {
      Wire wire;
      DoorSetTermMode(kDoorAvatar);
      DoorWrite(T(c.in));
      sent = wire.Take();
    }
    const std::string drawn = ConsoleDump(true);
    ResetAll();
    // The replay goes straight to the mirror: sent through DoorWrite, the bytes could be packed a
    // second time.
    MirrorWrite(T(sent));
    EXPECT_EQ(ConsoleDump(true), drawn) << c.name;
  }
  // A 0x19 already in the text makes the difference visible: the packed
  // bytes 19 19 41 05 repeat 0x19 sixty-five times and then show 0x05.
  ResetAll();
  Wire wire;
  DoorSetTermMode(kDoorAvatar);
  DoorWrite(T(B("\x19" "AAAAA")));
  EXPECT_EQ(Hex(wire.Take()), Hex(B("\x19\x19" "A\x05")));
  for (int i = 1; i <= 65; i++) ASSERT_EQ(ConsoleCellAt((i - 1) % 80 + 1, (i - 1) / 80 + 1).ch, 0x19) << i;
  EXPECT_EQ(ConsoleCellAt(66, 1).ch, 0x05);
  EXPECT_EQ(ConsoleWhereX(), 67);
}

TEST(Output, LocalModePacksNothingAndSendsNothing) {
  ResetAll();
  Wire wire;  // attached, but the door is local
  // Comes after the wire is attached and makes the door local, so the empty result below shows
  // that output was held back although there was somewhere to send it.
  DoorConnect(0);
  DoorSetTermMode(kDoorAvatar);
  DoorWrite(T(B("\x19" "AAAAA")));
  DoorGotoXY(1, 3);
  DoorWrite(T("BBBBBBB"));
  EXPECT_EQ(wire.Take(), "");
  // Unpacked, EM takes "A" and a count of 65, then AAA follows: 68 A.
  for (int i = 1; i <= 68; i++) EXPECT_EQ(ConsoleCellAt(i, 1).ch, 'A') << i;
  EXPECT_EQ(ConsoleCellAt(69, 1).ch, ' ');
  EXPECT_EQ(ConsoleRowText(3).substr(0, 8), "BBBBBBB ");
}

// ================================================================ one write per text


TEST(Output, OneWritePerTextAndPerCode) {
  for (DoorTermMode mode : {kDoorAvatar, kDoorAnsi}) {
    ResetAll();
    Wire wire(kCaptureWrites);
    DoorSetTermMode(mode);
    DoorWrite(T("hello"));
    DoorGotoXY(3, 4);
    DoorSetColor(0x9F);
    DoorClrEol();
    DoorClrScr();
    DoorWrite(T(std::string(255, '#')));
    std::vector<std::string> writes = wire.Writes();
    ASSERT_EQ(writes.size(), 6u) << "mode " << int(mode);
    EXPECT_EQ(writes[0], "hello");
    EXPECT_EQ(writes[1], mode == kDoorAvatar ? B("\x16\x08\x04\x03") : B("\x1b[4;3H"));
    EXPECT_EQ(writes[5], mode == kDoorAvatar ? B("\x19#\xFF") : std::string(255, '#'));
  }
}

TEST(Output, EmptyTextIsOneZeroByteWriteAndReachesTheMirror) {
  ResetAll();
  Wire wire(kCaptureWrites);
  // The split falls inside a number: 1 and 0 must join to ESC[10;5H, which is row 10, column 5.
  DoorWrite(T("\x1b[1"));
  DoorWrite(Text());
  DoorWrite(T("0;5H"));
  std::vector<std::string> writes = wire.Writes();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[1], "");
  // The empty text neither ends nor disturbs the code split around it.
  EXPECT_EQ(ConsoleWhereX(), 5);
  EXPECT_EQ(ConsoleWhereY(), 10);
}

// ================================================================ codes take effect locally

TEST(Output, EveryColourCodeYieldsItsAttributeFromAnyStart) {
  for (DoorTermMode mode : {kDoorAnsi, kDoorAvatar}) {
    int wrong = 0;
    ResetAll();
    DoorSetTermMode(mode);
    for (int from = 0; from < 256; from++) {
      for (int attr = 0; attr < 256; attr++) {
        // Sets the starting attribute directly in the console, so it does not depend on the code
        // under test.
        ConsoleSetAttr(static_cast<uint8_t>(from));
        DoorSetColor(static_cast<uint8_t>(attr));
        // The counter rises on each failure, but only the first five are printed; both checks
        // share it, and the total is tested after the loops.
        if (ConsoleCurrentAttr() != attr && wrong++ < 5)
          ADD_FAILURE() << "mode " << int(mode) << ": " << from << " -> " << attr << " gave " << int(ConsoleCurrentAttr());
        if (MirrorMidCode() && wrong++ < 5) ADD_FAILURE() << "code left unfinished for " << attr;
      }
    }
    EXPECT_EQ(wrong, 0) << "mode " << int(mode);
  }
}

TEST(Output, EveryPositionAndClearTakesEffectLocally) {
  for (DoorTermMode mode : {kDoorAnsi, kDoorAvatar}) {
    ResetAll();
    DoorSetTermMode(mode);
    for (int y = 1; y <= kConsoleRows; y++) {
      for (int x = 1; x <= kConsoleColumns; x++) {
        DoorGotoXY(static_cast<int16_t>(x), static_cast<int16_t>(y));
        ASSERT_EQ(ConsoleWhereX(), x) << "mode " << int(mode);
        ASSERT_EQ(ConsoleWhereY(), y) << "mode " << int(mode);
      }
    }
    // The loops ended at 80,25, so that is where the cursor must still be.
    DoorGotoXY(81, 5);  // outside: the cursor stays
    EXPECT_EQ(ConsoleWhereX(), 80);
    EXPECT_EQ(ConsoleWhereY(), 25);

    DoorGotoXY(1, 2);
    DoorWrite(T("0123456789"));
    // The colour changes after the digits are written, so cells cleared from column 4 on take 4E
    // while column 3 keeps 07. The cursor stays at column 4.
    DoorSetColor(0x4E);
    DoorGotoXY(4, 2);
    DoorClrEol();
    EXPECT_EQ(ConsoleRowText(2).substr(0, 4), "012 ");
    EXPECT_EQ(ConsoleCellAt(4, 2).attr, 0x4E);
    EXPECT_EQ(ConsoleCellAt(80, 2).attr, 0x4E);
    EXPECT_EQ(ConsoleCellAt(3, 2).attr, 0x07);
    EXPECT_EQ(ConsoleWhereX(), 4);

    DoorSetColor(0x1F);
    // The clear must send the cursor home, keep the current colour and fill every cell with it, in
    // both modes.
    DoorClrScr();
    EXPECT_EQ(ConsoleWhereX(), 1);
    EXPECT_EQ(ConsoleWhereY(), 1);
    EXPECT_EQ(ConsoleCurrentAttr(), 0x1F);
    for (int y = 1; y <= kConsoleRows; y++)
      for (int x = 1; x <= kConsoleColumns; x++) {
        ConsoleCell cell = ConsoleCellAt(x, y);
        ASSERT_TRUE(cell.ch == ' ' && cell.attr == 0x1F) << x << "," << y << " mode " << int(mode);
      }
  }
}
