// The caller's line in process: bytes from the connection to keys (telnet
// commands, the two-byte Enter, UTF-8, VT keys; split across reads as a
// socket delivers them), the keys and trace the game then gets, and the
// bytes DoorWrite puts on the connection for each option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "door/door.h"
#include "door/input.h"
#include "door/mirror.h"
#include "door/wire.h"
#include "tests/support/harness.h"

static const DoorLine kPlain{};
static const DoorLine kTelnet{.telnet = true};
static const DoorLine kUtf8{.utf8 = true};
static const DoorLine kVt{.vtKeys = true};
static const DoorLine kAll{.telnet = true, .utf8 = true, .vtKeys = true};

// What a filter handed out.
struct Caught {
  std::string keys;
  std::string replies;
};

static void CatchKeys(void* context, const uint8_t* keys, int count) {
  static_cast<Caught*>(context)->keys.append(reinterpret_cast<const char*>(keys), static_cast<size_t>(count));
}
static void CatchReply(void* context, const uint8_t* bytes, size_t count) {
  static_cast<Caught*>(context)->replies.append(reinterpret_cast<const char*>(bytes), count);
}

static void Feed(DoorKeyFilter& f, const std::string& bytes) {
  DoorFilterBytes(f, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A literal's bytes, NULs included.
#define B(literal) std::string(literal, sizeof(literal) - 1)

// ---------------------------------------------------------------- keys in

struct FilterCase {
  const char* what;
  DoorLine line;
  std::vector<std::string> reads;  // each one read from the connection
  bool timeUp;                     // then no byte for the lone-ESC wait
  std::string keys;
};

static const FilterCase kFilterCases[] = {
    // One Enter, whatever the line.
    {"CR LF is one Enter", kPlain, {"ab\r\ncd"}, false, "ab\rcd"},
    {"CR NUL is one Enter", kPlain, {B("x\r\0y")}, false, "x\ry"},
    {"CR and LF in two reads", kPlain, {"\r", "\n", "z"}, false, "\rz"},
    {"lone LF and lone NUL stay keys", kPlain, {B("\n\0a\n")}, false, B("\n\0a\n")},
    {"LF after a key after CR is a key", kPlain, {"\ra\n"}, false, "\ra\n"},
    {"CR CR LF is two Enters", kPlain, {"\r\r\n"}, false, "\r\r"},
    {"CR LF LF: the second LF is a key", kPlain, {"\r\n\n"}, false, "\r\n"},
    {"without options every other byte passes", kPlain, {"\x1b[A\x7f\xff\x82"}, false, "\x1b[A\x7f\xff\x82"},
    // Telnet.
    {"negotiation is no key", kTelnet, {"a\xff\xfb\x1f" "b\xff\xfd\x01\xff\xfe\x03\xff\xfc\x18"}, false, "ab"},
    {"negotiation split across reads", kTelnet, {"a\xff", "\xfb", "\x1f", "b"}, false, "ab"},
    {"window size in the middle of a name",
     kTelnet,
     {"Jo", B("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"), "hn\r", B("\0")},
     false,
     "John\r"},
    {"subnegotiation split byte by byte",
     kTelnet,
     {"A", "\xff", "\xfa", "\x18", B("\0"), "xterm", "\xff", "\xf0", "B"},
     false,
     "AB"},
    {"a subnegotiation holding IAC IAC", kTelnet, {B("\xff\xfa\x1f\xff\xff\x01\x00\x18\xff\xf0" "c")}, false, "c"},
    {"IAC IAC is one key 255", kTelnet, {"a\xff\xff" "b"}, false, "a\xff" "b"},
    {"IAC IAC split across reads", kTelnet, {"a\xff", "\xff" "b"}, false, "a\xff" "b"},
    {"other commands are no keys", kTelnet, {"a\xff\xf1\xff\xf6\xff\xf3" "b"}, false, "ab"},
    {"CR NUL on telnet", kTelnet, {B("n\r\0"), "m"}, false, "n\rm"},
    {"CR and LF in two reads on telnet", kTelnet, {"\r", "\n"}, false, "\r"},
    // A caller's compression marker (IAC SB COMPRESS2 IAC SE): the door
    // agreed to none, so every byte after it is still a key.
    {"unasked compression marker", kTelnet, {"a\xff\xfa\x56\xff\xf0" "bcd"}, false, "abcd"},
    {"compression marker byte by byte", kTelnet, {"a", "\xff", "\xfa", "\x56", "\xff", "\xf0", "b", "c"}, false, "abc"},
    {"compression marker cut across reads", kTelnet, {"a\xff\xfa", "\x56\xff", "\xf0" "b", "c"}, false, "abc"},
    {"compression asked for, refused, then the marker", kTelnet, {"\xff\xfd\x56" "a\xff\xfa\x56\xff\xf0" "bc"}, false,
     "abc"},
    {"compression offered, refused, then the marker", kTelnet, {"\xff\xfb\x56" "a", "\xff\xfa\x56\xff\xf0" "bc"}, false,
     "abc"},
    {"a zlib stream after the marker is keys", kTelnet, {"\xff\xfa\x56\xff\xf0" "x\x9c\x03", "x\x9c"}, false,
     "x\x9c\x03x\x9c"},
    {"the marker twice", kTelnet, {"\xff\xfa\x56\xff\xf0" "d\xff\xfa\x56\xff\xf0" "e"}, false, "de"},
    {"the marker cut short by a command", kTelnet, {"a\xff\xfa\x56\xff\xf1" "b\xff\xfa\x56\xff\xfb\x01" "c"}, false,
     "abc"},
    // UTF-8.
    {"UTF-8 to code page 437", kUtf8, {"\xc3\xa9\xe2\x96\x91\xc2\xa0" "a"}, false, "\x82\xb0\xff" "a"},
    {"UTF-8 split across reads", kUtf8, {"\xe2", "\x96", "\x88!"}, false, "\xdb!"},
    {"characters without a code page 437 byte are dropped whole", kUtf8,
     {"a\xe2\x82\xac" "b\xf0\x9f\x98\x80" "c"}, false, "abc"},
    {"a broken sequence is dropped, the next key kept", kUtf8, {"\xc3" "d\xa9" "e"}, false, "de"},
    {"escapes and DEL pass without VT keys", kUtf8, {"\x1b[A\x7f"}, false, "\x1b[A\x7f"},
    // VT keys.
    {"arrows, both forms", kVt, {"\x1b[A\x1b[B\x1b[D\x1b[C\x1bOA\x1bOB\x1bOD\x1bOC"}, false,
     B("\0H\0P\0K\0M\0H\0P\0K\0M")},
    {"an arrow split across reads", kVt, {"\x1b", "[", "D"}, false, B("\0K")},
    {"Home End PgUp PgDn Ins Del", kVt, {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[2~\x1b[3~"}, false,
     B("\0G\0O\0G\0O\0I\0Q\0R\0S")},
    {"F1 to F12", kVt,
     {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}, false,
     B("\0;\0<\0=\0>\0?\0@\0A\0B\0C\0D\0\x85\0\x86")},
    {"unknown sequences leave nothing", kVt, {"a\x1b[99~\x1b[?1;2c\x1bOz" "b"}, false, "ab"},
    {"modifiers and intermediates leave no letter", kVt, {"\x1bO2x\x1bO2D\x1bO1;2P\x1b[3$y\x1b[[1"}, false,
     B("\0K\0;\0Sy1")},
    {"SyncTERM's End PgUp PgDn Ins F5", kVt, {"\x1b[K\x1b[V\x1b[U\x1b[@\x1bOt"}, false, B("\0O\0I\0Q\0R\0?")},
    {"lone ESC after the wait", kVt, {"\x1b"}, true, "\x1b"},
    {"ESC and a key are two keys", kVt, {"\x1by"}, false, "\x1by"},
    {"ESC ESC [ A", kVt, {"\x1b\x1b[A"}, false, B("\x1b\0H")},
    {"DEL edits like BS", kVt, {"ab\x7f"}, false, "ab\b"},
    {"NUL is the extended Ctrl-@", kVt, {B("\0")}, false, B("\0\x03")},
    {"CR NUL with VT keys", kVt, {B("\r\0")}, false, "\r"},
    {"code page 437 bytes pass without UTF-8", kVt, {"\x82\xe9"}, false, "\x82\xe9"},
    // Together.
    {"all options, everything split and interleaved",
     kAll,
     {"\x1b", "[", B("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"), "A", "\xc3", "\xff\xfb\x03", "\xa9", "\r", B("\0"),
      "\x7f"},
     false,
     B("\0H\x82\r\b")},
    {"all options, IAC IAC is a broken UTF-8 byte", kAll, {"a\xff\xff" "b"}, false, "ab"},
    {"all options, keys around the compression marker", kAll,
     {"\x1b[", "\xff\xfa\x56\xff\xf0" "A\xc3", "\xff\xfa\x56\xff\xf0", "\xa9\r"}, false, B("\0H\x82\r")},
};

TEST(WireFilter, BytesInKeysOut) {
  for (const FilterCase& c : kFilterCases) {
    SCOPED_TRACE(c.what);
    Caught caught;
    DoorKeyFilter f;
    DoorFilterStart(f, c.line, CatchKeys, CatchReply, &caught);
    for (const std::string& read : c.reads) Feed(f, read);
    if (c.timeUp) {
      EXPECT_TRUE(DoorFilterWaiting(f));
      EXPECT_EQ(caught.keys, "") << "nothing before the wait has passed";
      DoorFilterTimeUp(f);
    }
    EXPECT_FALSE(DoorFilterWaiting(f));
    EXPECT_EQ(caught.keys, c.keys);
    DoorFilterEnd(f);
  }
}

TEST(WireFilter, OnlyAnEscCanWaitForMore) {
  Caught caught;
  DoorKeyFilter f;
  DoorFilterStart(f, kAll, CatchKeys, CatchReply, &caught);
  Feed(f, "\x1b[");
  EXPECT_TRUE(DoorFilterWaiting(f));
  DoorFilterTimeUp(f);  // a sequence broken off: ESC, then the rest as keys
  EXPECT_EQ(caught.keys, "\x1b[");
  caught.keys.clear();
  Feed(f, "\xe2\x96");  // half a character waits for its end, not for a time
  EXPECT_FALSE(DoorFilterWaiting(f));
  Feed(f, "\x91");
  EXPECT_EQ(caught.keys, "\xb0");
  DoorFilterEnd(f);
}

// ---------------------------------------------------------------- telnet replies

TEST(WireTelnet, AsksForCharacterModeFirstAndRefusesTheRest) {
  Caught caught;
  DoorKeyFilter f;
  DoorFilterStart(f, kTelnet, CatchKeys, CatchReply, &caught);
  EXPECT_EQ(caught.replies, "\xff\xfb\x01\xff\xfb\x03") << "IAC WILL ECHO, IAC WILL SGA";
  caught.replies.clear();
  // The answers to our own requests need no reply.
  Feed(f, "\xff\xfd\x01\xff\xfd\x03");
  EXPECT_EQ(caught.replies, "");
  // A client offering window size, terminal type and SGA; asking for
  // binary; telling us it will not echo.
  Feed(f, B("\xff\xfb\x1f\xff\xfb\x18\xff\xfb\x03\xff\xfd\x00\xff\xfc\x01"));
  EXPECT_EQ(caught.replies, B("\xff\xfe\x1f\xff\xfe\x18\xff\xfd\x03\xff\xfc\x00"))
      << "DONT NAWS, DONT TTYPE, DO SGA, WONT BINARY";
  // A client asking us to stop echoing gets what it asked for.
  caught.replies.clear();
  Feed(f, "\xff\xfe\x01");
  EXPECT_EQ(caught.replies, "\xff\xfc\x01");
  EXPECT_EQ(caught.keys, "");
  DoorFilterEnd(f);
}

// The compression marker gets no answer and leaves the negotiation where
// it was: what is refused stays refused, what is agreed stays agreed.
TEST(WireTelnet, CompressionMarkerLeavesTheNegotiationAlone) {
  Caught caught;
  DoorKeyFilter f;
  DoorFilterStart(f, kTelnet, CatchKeys, CatchReply, &caught);
  Feed(f, "\xff\xfd\x01\xff\xfd\x03");
  caught.replies.clear();
  Feed(f, "\xff\xfd\x56\xff\xfb\x56");
  EXPECT_EQ(caught.replies, "\xff\xfc\x56\xff\xfe\x56") << "WONT COMPRESS2, DONT COMPRESS2";
  caught.replies.clear();
  Feed(f, "\xff\xfa\x56\xff\xf0");
  EXPECT_EQ(caught.replies, "");
  // Asked again after it: the same refusals; the echo already agreed
  // needs no answer.
  Feed(f, "\xff\xfd\x56\xff\xfb\x56\xff\xfd\x01");
  EXPECT_EQ(caught.replies, "\xff\xfc\x56\xff\xfe\x56");
  // A marker cut short by the client's offer to echo: the offer is read
  // and refused as if no marker had come.
  caught.replies.clear();
  Feed(f, "\xff\xfa\x56\xff\xfb\x01");
  EXPECT_EQ(caught.replies, "\xff\xfe\x01") << "DONT ECHO";
  EXPECT_EQ(caught.keys, "");
  DoorFilterEnd(f);
}

// ---------------------------------------------------------------- bytes out

struct EncodeCase {
  const char* what;
  DoorLine line;
  bool avatar;
  std::vector<std::string> writes;
  std::string wire;  // everything the writes put on the connection
};

static const EncodeCase kEncodeCases[] = {
    {"telnet doubles 255", kTelnet, false, {"a\xff" "b\xff"}, "a\xff\xff" "b\xff\xff"},
    {"telnet leaves the rest", kTelnet, false, {"\x1b[2J\xdb\xfe\r\n"}, "\x1b[2J\xdb\xfe\r\n"},
    {"UTF-8 glyphs for 128 to 255", kUtf8, false, {"\x80\xb0\xc9\xdb\xe1\xfe\xff"},
     "\xc3\x87\xe2\x96\x91\xe2\x95\x94\xe2\x96\x88\xc3\x9f\xe2\x96\xa0\xc2\xa0"},
    {"UTF-8 leaves ASCII and control codes", kUtf8, false, {B("\x1b[0;36;40;1mHi\x07\x08\r\n\0")},
     B("\x1b[0;36;40;1mHi\x07\x08\r\n\0")},
    {"UTF-8 glyphs for the control bytes the view draws", kUtf8, false, {"Heart:\x03 \x0e\x0f\x10\x1e\x7f\x09"},
     "Heart:\xe2\x99\xa5 \xe2\x99\xab\xe2\x98\xbc\x10\xe2\x96\xb2\xe2\x8c\x82\xe2\x97\x8b"},
    {"UTF-8 on telnet has nothing to double", kAll, false, {"\xff"}, "\xc2\xa0"},
    {"AVATAR attribute and position bytes stay", kUtf8, true, {"\x16\x01\x8f\xb0\x16\x08\x85\x82\xb0"},
     "\x16\x01\x8f\xe2\x96\x91\x16\x08\x85\x82\xe2\x96\x91"},
    {"AVATAR code split between writes", kUtf8, true, {"\x16", "\x01", "\x9f", "\xb1"},
     "\x16\x01\x9f\xe2\x96\x92"},
    {"AVATAR repeat of a glyph is expanded", kUtf8, true, {"\x19\xdb\x04" "a"},
     "\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88" "a"},
    {"AVATAR repeat split between writes", kUtf8, true, {"\x19", "\xb0", "\x05"},
     "\xe2\x96\x91\xe2\x96\x91\xe2\x96\x91\xe2\x96\x91\xe2\x96\x91"},
    {"AVATAR repeat of ASCII stays a repeat", kUtf8, true, {"\x19-\x90"}, "\x19-\x90"},
    {"AVATAR DLE keeps its byte", kUtf8, true, {"\x10\x82\x82"}, "\x10\x82\xc3\xa9"},
    {"AVATAR on telnet: an attribute 255 is doubled", kTelnet, true, {"\x16\x01\xff\x19\xff\x05"},
     "\x16\x01\xff\xff\x19\xff\xff\x05"},
    {"ANSI leaves EM alone", kUtf8, false, {"\x19\xdb" "A"}, "\x19\xe2\x96\x88" "A"},
    // An unknown command: SYN, its code and three bytes, all drawn as text
    // by the view; UTF-8 glyphs for the caller, text again after them.
    {"AVATAR unknown command as the text the view draws", kUtf8, true, {"\x16\x09x\x1b\x16Z"},
     "\xe2\x96\xac\xe2\x97\x8bx\xe2\x86\x90\xe2\x96\xac" "Z"},
    {"AVATAR unknown command split between writes", kUtf8, true, {"\x16", "\x09", "x\x1b", "\x16Z"},
     "\xe2\x96\xac\xe2\x97\x8bx\xe2\x86\x90\xe2\x96\xac" "Z"},
    {"AVATAR SYN SYN is an unknown command", kUtf8, true, {"\x16\x16\x01\x1e" "AB"},
     "\xe2\x96\xac\xe2\x96\xac\xe2\x98\xba\xe2\x96\xb2" "AB"},
    {"AVATAR unknown command then a repeat", kUtf8, true, {"\x16\x09\x19\xb0\x03\x19\xb0\x03"},
     "\xe2\x96\xac\xe2\x97\x8b\xe2\x86\x93\xe2\x96\x91\xe2\x99\xa5\xe2\x96\x91\xe2\x96\x91\xe2\x96\x91"},
    {"AVATAR unknown command on telnet: bytes as they are, 255 doubled", kTelnet, true, {"\x16\x09\xff\x19\x02" "A"},
     "\x16\x09\xff\xff\x19\x02" "A"},
    {"AVATAR known command after a SYN that ended a write", kUtf8, true, {"a\x16", "\x07\xb0"},
     "a\x16\x07\xe2\x96\x91"},
    {"AVATAR repeat of a code's lead-in: its glyph", kUtf8, true, {"\x19\x1b\x03"},
     "\xe2\x86\x90\xe2\x86\x90\xe2\x86\x90"},
};

// A UTF-8 caller sees what the local view shows: a control byte the view
// draws as a glyph goes out as that glyph, one it acts on goes out as it is.
TEST(WireEncode, ControlBytesAsTheViewTakesThem) {
  int drawn = 0;
  for (int b = 1; b <= 0x7F; b = b == 0x1F ? 0x7F : b + 1) {
    SCOPED_TRACE(b);
    if (b == 0x1B) continue;  // ESC starts a code on every terminal: the door sends it for nothing else
    ResetAll();
    const std::string text = std::string("A") + static_cast<char>(b) + "B";
    MirrorWrite(Text(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size())));
    bool glyph = ConsoleCellAt(2, 1).ch == b && ConsoleCellAt(3, 1).ch == 'B';
    drawn += glyph;
    DoorWireReset();
    std::string out;
    DoorWireEncode(kUtf8, false, reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
    EXPECT_EQ(out, glyph ? "A" + Cp437ToUtf8(static_cast<uint8_t>(b)) + "B" : text);
  }
  EXPECT_GE(drawn, 20);  // most of them are glyphs
}

TEST(WireEncode, BytesOut) {
  for (const EncodeCase& c : kEncodeCases) {
    SCOPED_TRACE(c.what);
    DoorWireReset();
    std::string wire, out;
    for (const std::string& w : c.writes) {
      DoorWireEncode(c.line, c.avatar, reinterpret_cast<const uint8_t*>(w.data()), w.size(), out);
      wire += out;
    }
    EXPECT_EQ(wire, c.wire);
  }
  DoorWireReset();
}

// ---------------------------------------------------------------- the door

class WireDoorTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

// The caller gets the translation, the mirror the code page 437 bytes.
TEST_F(WireDoorTest, DoorWriteTranslatesOnlyTheConnection) {
  Wire wire;
  DoorConnect(DoorHandle(), kTelnet);
  DoorWrite(Text("\xff\xdb"));
  EXPECT_EQ(wire.Take(), "\xff\xff\xdb");
  DoorConnect(DoorHandle(), kUtf8);
  DoorWrite(Text("\xb0"));
  EXPECT_EQ(wire.Take(), "\xe2\x96\x91");
  EXPECT_EQ(ConsoleCellAt(1, 1).ch, 0xFF);
  EXPECT_EQ(ConsoleCellAt(2, 1).ch, 0xDB);
  EXPECT_EQ(ConsoleCellAt(3, 1).ch, 0xB0);
  // The AVATAR repeat goes out expanded, the mirror still repeats.
  DoorConnect(DoorHandle(), kUtf8);
  DoorSetTermMode(kDoorAvatar);
  DoorWrite(Text("\xdb\xdb\xdb\xdb\xdb"));
  EXPECT_EQ(wire.Take(), "\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88");
  EXPECT_EQ(ConsoleCellAt(8, 1).ch, 0xDB);
  EXPECT_EQ(ConsoleWhereX(), 9);
}

// An unknown AVATAR command, as a screen file may hold: the sysop's view
// draws it as text and a UTF-8 caller gets that same text, in one write or
// cut anywhere, and both read what follows it alike.
TEST_F(WireDoorTest, CallerAndSysopAgreeOnAnUnknownAvatarCommand) {
  const std::string stream = "<\x16\x09\x19\x1b\xdb>\x19\xb0\x03|";
  const std::string drawn = "<\xe2\x96\xac\xe2\x97\x8b\xe2\x86\x93\xe2\x86\x90\xe2\x96\x88>"
                            "\xe2\x96\x91\xe2\x96\x91\xe2\x96\x91|";  // <▬○↓←█>░░░|
  for (size_t cut = 0; cut <= stream.size(); cut++) {
    SCOPED_TRACE(cut);
    ResetAll();
    Wire wire;
    DoorConnect(DoorHandle(), kUtf8);
    DoorSetTermMode(kDoorAvatar);
    for (const std::string& part : {stream.substr(0, cut), stream.substr(cut)}) {
      DoorWrite(Text(reinterpret_cast<const uint8_t*>(part.data()), static_cast<int>(part.size())));
    }
    std::string shown;
    for (int x = 1; x < ConsoleWhereX(); x++) shown += Cp437ToUtf8(ConsoleCellAt(x, 1).ch);
    EXPECT_EQ(shown, drawn);
    EXPECT_EQ(wire.Take(), shown);
    EXPECT_FALSE(MirrorMidCode());
  }
}

// Keys through the filter into the queue, as the reader hands them over:
// what the game reads and what the trace holds.
TEST_F(WireDoorTest, FilteredKeysAndTheirTrace) {
  TempDir dir;
  DoorTraceForTest((dir.path + "/Kestrap.Tra").c_str());
  DoorConnect(DoorHandle(), kAll);
  DoorKeyFilter f;
  Caught replies;
  DoorFilterStart(f, kAll, [](void*, const uint8_t* keys, int count) { DoorQueueKeys(keys, count); }, CatchReply,
                  &replies);
  Feed(f, B("\xff\xfb\x1f" "A\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0" "b\xc3\xa9\x1b[A"));
  Feed(f, B("\x7f\r\0"));
  Feed(f, "\x1b");
  DoorFilterTimeUp(f);
  EXPECT_EQ(DoorReadKeyCode(), 'A');
  EXPECT_EQ(DoorReadKeyCode(), 'b');
  EXPECT_EQ(DoorReadKeyCode(), 0x82);
  EXPECT_EQ(DoorReadKeyCode(), 72 * 256);
  EXPECT_EQ(DoorReadKeyCode(), 8);
  EXPECT_EQ(DoorReadKeyCode(), 13);
  EXPECT_EQ(DoorReadKeyCode(), 27);
  EXPECT_EQ(DoorKeysWaiting(), 0);
  DoorExitHook();
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "Ab\x82<0>H<8><13><27>");
  DoorFilterEnd(f);
}

// An extended key is queued whole: at a nearly full queue it is dropped
// rather than leaving a 0 that would pair with the next key.
TEST_F(WireDoorTest, ExtendedKeyIsNeverCutInHalf) {
  std::string fill(kDoorQueueSize - 1, 'a');
  DoorQueueKeys(reinterpret_cast<const uint8_t*>(fill.data()), static_cast<int>(fill.size()));
  const uint8_t arrow[2] = {0, 72};
  DoorQueueKeys(arrow, 2);
  EXPECT_EQ(DoorKeysWaiting(), kDoorQueueSize - 1);
  const uint8_t key = 'z';
  DoorQueueKeys(&key, 1);
  EXPECT_EQ(DoorKeysWaiting(), kDoorQueueSize);
}
