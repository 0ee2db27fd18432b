// Local keyboard: terminal byte sequences to PC key codes, and reading
// them from standard input one code at a time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/harness.h"

// Tests terminal key input at two levels. The ConsoleDecodeKey tests pass byte strings through
// Decode, which calls the decoder once and gathers its outcome in a Decoded. One table of extended
// sequences serves two of them, first whole and then cut short. The ConsoleReadKey tests put a
// pipe in place of standard input and read codes back one call at a time. There the order of
// sending, closing and reading matters, because closing the writer is what signals the end of
// input.
struct Decoded {
  // The number of codes produced (1 or 2), 0 when more bytes are needed, or -1 when bytes are
  // consumed without giving a key.
  int result;
  size_t used;
  std::vector<int> codes;
};

static Decoded Decode(const std::string& bytes, bool final) {
  // The 999 and the 0xEE bytes are values no test expects, so an output the decoder left unwritten
  // shows up as a mismatch.
  Decoded d{0, 999, {}};
  uint8_t out[2] = {0xEE, 0xEE};
  d.result = ConsoleDecodeKey(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), final, d.used, out);
  // Runs zero times for 0 and -1, so codes stays empty in both cases.
  for (int i = 0; i < d.result; i++) d.codes.push_back(out[i]);
  return d;
}

struct ExtendedCase {
  std::string bytes;
  // The second code of the pair; the first is 0, which marks an extended key.
  int scan;
};

// Every sequence of the local terminals we decode, with its scan code.
static const std::vector<ExtendedCase>& ExtendedKeys() {
  // No entry may be a proper prefix of another: the test of cut sequences expects each shortened
  // form to wait for more bytes. Modifiers do not change the code, so ESC [ 1 ; 5 A gives 72 just
  // like ESC [ A.
  static const std::vector<ExtendedCase> keys = {
      {"\x1b[A", 72},    {"\x1b[B", 80},    {"\x1b[C", 77},    {"\x1b[D", 75},    {"\x1bOA", 72},
      {"\x1bOB", 80},    {"\x1bOC", 77},    {"\x1bOD", 75},    {"\x1b[H", 71},    {"\x1bOH", 71},
      {"\x1b[1~", 71},   {"\x1b[7~", 71},   {"\x1b[F", 79},    {"\x1bOF", 79},    {"\x1b[4~", 79},
      {"\x1b[8~", 79},   {"\x1b[5~", 73},   {"\x1b[6~", 81},   {"\x1b[2~", 82},   {"\x1b[3~", 83},
      {"\x1bOP", 59},    {"\x1bOQ", 60},    {"\x1bOR", 61},    {"\x1bOS", 62},    {"\x1b[11~", 59},
      {"\x1b[12~", 60},  {"\x1b[13~", 61},  {"\x1b[14~", 62},  {"\x1b[[A", 59},   {"\x1b[[B", 60},
      {"\x1b[[C", 61},   {"\x1b[[D", 62},   {"\x1b[[E", 63},   {"\x1b[15~", 63},  {"\x1b[17~", 64},
      {"\x1b[18~", 65},  {"\x1b[19~", 66},  {"\x1b[20~", 67},  {"\x1b[21~", 68},  {"\x1b[1;5A", 72},
      {"\x1b[1;2D", 75}, {"\x1b[3;5~", 83}, {"\x1b[1;2P", 59}, {"\x1b[15;3~", 63}, {"\x1b[Z", 15},
      // SS3 with a modifier, as xterm sends keypad and function keys
      {"\x1bO2D", 75},  {"\x1bO5A", 72},  {"\x1bO1;2P", 59}, {"\x1bO2S", 62},
      // rxvt ends a shifted key with '$'
      {"\x1b[3$", 83},  {"\x1b[5$", 73},
      // SyncTERM: End, Page Up, Page Down, Insert, F5
      {"\x1b[K", 79},   {"\x1b[V", 73},   {"\x1b[U", 81},   {"\x1b[@", 82},   {"\x1bOt", 63},
  };
  return keys;
}

TEST(ConsoleDecodeKey, ExtendedKeysGiveZeroAndTheScanCode) {
  for (const ExtendedCase& k : ExtendedKeys()) {
    SCOPED_TRACE(testing::PrintToString(k.bytes));
    // The extra "x" must stay unread: for ESC [ A, used has to be 3 although 4 bytes were passed.
    Decoded d = Decode(k.bytes + "x", false);
    EXPECT_EQ(d.result, 2);
    EXPECT_EQ(d.used, k.bytes.size());
    EXPECT_EQ(d.codes, (std::vector<int>{0, k.scan}));
    // Nothing after it: the same, final or not.
    EXPECT_EQ(Decode(k.bytes, true).codes, (std::vector<int>{0, k.scan}));
  }
}

TEST(ConsoleDecodeKey, AnUnfinishedSequenceWaitsThenGivesALoneEsc) {
  for (const ExtendedCase& k : ExtendedKeys()) {
    // Covers the proper prefixes only, from the bare ESC up to one byte short of the full
    // sequence.
    for (size_t cut = 1; cut < k.bytes.size(); cut++) {
      std::string prefix = k.bytes.substr(0, cut);
      SCOPED_TRACE(testing::PrintToString(prefix));
      Decoded waiting = Decode(prefix, false);
      EXPECT_EQ(waiting.result, 0);
      // No more bytes are coming: ESC was a key, the rest are keys of their own.
      Decoded done = Decode(prefix, true);
      EXPECT_EQ(done.result, 1);
      // Only the ESC is consumed, so a caller can decode the remaining bytes as separate keys.
      EXPECT_EQ(done.used, 1u);
      EXPECT_EQ(done.codes, std::vector<int>{27});
    }
  }
}

struct PlainCase {
  const char* name;
  std::string bytes;
  bool final;
  int result;
  size_t used;
  std::vector<int> codes;
};

TEST(ConsoleDecodeKey, PlainBytesUtf8AndSwallowedSequences) {
  // For the -1 rows, used shows where decoding resumes. ESC [ 1 ESC [ A uses 3 bytes, leaving the
  // second ESC to start its own sequence; the runaway case gives up after 32 of its 42 bytes. The
  // NUL row passes a length because a plain "\0" literal would become an empty string.
  const PlainCase cases[] = {
      {"letter", "ab", false, 1, 1, {'a'}},
      {"CR", "\r", false, 1, 1, {13}},
      {"terminal backspace is BS", "\x7f", false, 1, 1, {8}},
      {"BS stays BS", "\b", false, 1, 1, {8}},
      {"TAB", "\t", false, 1, 1, {9}},
      {"control byte", "\x03", false, 1, 1, {3}},
      {"NUL is Ctrl-@", std::string("\0", 1), false, 2, 1, {0, 3}},
      {"lone ESC, final", "\x1b", true, 1, 1, {27}},
      {"lone ESC, more may come", "\x1b", false, 0, 0, {}},
      {"ESC then a letter: two keys", "\x1bx", false, 1, 1, {27}},
      {"ESC ESC", "\x1b\x1b", false, 1, 1, {27}},
      {"ESC then DEL", "\x1b\x7f", true, 1, 1, {27}},
      {"unknown tilde key", "\x1b[99~a", false, -1, 5, {}},
      {"unknown final letter", "\x1b[Xa", false, -1, 3, {}},
      {"unknown SS3 key", "\x1bOxa", false, -1, 3, {}},
      {"private parameters", "\x1b[?1;2c", false, -1, 7, {}},
      {"mouse report", "\x1b[<0;12;5M", false, -1, 10, {}},
      {"broken off by a control byte", "\x1b[12\x01", false, -1, 4, {}},
      {"broken off by ESC", "\x1b[1\x1b[A", false, -1, 3, {}},
      {"runaway sequence", "\x1b[" + std::string(40, '1'), false, -1, 32, {}},
      {"Linux console unknown bracket key", "\x1b[[Z", false, -1, 3, {}},
      {"ESC [ [ then a digit", "\x1b[[1", false, -1, 3, {}},
      {"ESC [ [ waits for its letter", "\x1b[[", false, 0, 0, {}},
      {"unknown SS3 keypad key with a modifier", "\x1bO2xa", false, -1, 4, {}},
      {"SS3 parameters broken off", "\x1bO1;\r", false, -1, 4, {}},
      {"SS3 waits for its final byte", "\x1bO1;2", false, 0, 0, {}},
      {"intermediate ends an unknown sequence", "\x1b[1 qa", false, -1, 4, {}},
      {"intermediate right after the bracket", "\x1b[$a", false, -1, 3, {}},
      {"e acute", "\xc3\xa9", false, 1, 2, {0x82}},
      {"u umlaut", "\xc3\xbc", false, 1, 2, {0x81}},
      {"n tilde", "\xc3\xb1!", false, 1, 2, {0xA4}},
      {"pound", "\xc2\xa3", false, 1, 2, {0x9C}},
      {"light shade", "\xe2\x96\x91", false, 1, 3, {0xB0}},
      {"no-break space", "\xc2\xa0", false, 1, 2, {0xFF}},
      {"euro has no glyph", "\xe2\x82\xac", false, -1, 3, {}},
      {"emoji has no glyph", "\xf0\x9f\x98\x80z", false, -1, 4, {}},
      {"smiley is no key", "\xe2\x98\xba", false, -1, 3, {}},
      {"split UTF-8 waits", "\xc3", false, 0, 0, {}},
      {"split 3-byte UTF-8 waits", "\xe2\x96", false, 0, 0, {}},
      {"split UTF-8 at the end is dropped", "\xe2\x96", true, -1, 2, {}},
      {"stray continuation byte", "\xa9x", false, -1, 1, {}},
      {"lead byte without continuation", "\xc3x", false, -1, 1, {}},
      {"overlong lead", "\xc0\x80", false, -1, 1, {}},
      {"beyond Unicode", "\xf8\x88\x80\x80\x80", false, -1, 1, {}},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = Decode(c.bytes, c.final);
    EXPECT_EQ(d.result, c.result);
    // With result 0 nothing is consumed yet, so the table's used value for those rows is not
    // compared.
    if (c.result != 0) {
      EXPECT_EQ(d.used, c.used);
    }
    EXPECT_EQ(d.codes, c.codes);
  }
}

TEST(ConsoleDecodeKey, EveryHighGlyphTypedComesBackAsItsByte) {
  // Stops before 0xFF, which is drawn as a plain blank and so could not be told from a typed
  // space; the no-break space row above covers that code.
  for (int b = 0x80; b < 0xFF; b++) {
    std::string glyph = Cp437ToUtf8(static_cast<uint8_t>(b));
    Decoded d = Decode(glyph, false);
    EXPECT_EQ(d.result, 1) << b;
    EXPECT_EQ(d.used, glyph.size()) << b;
    EXPECT_EQ(d.codes, std::vector<int>{b}) << b;
  }
}

TEST(ConsoleDecodeKey, NothingIsNothing) {
  Decoded d = Decode("", true);
  EXPECT_EQ(d.result, 0);
  // Zero must be written explicitly, since Decode presets used to 999.
  EXPECT_EQ(d.used, 0u);
}

// Standard input replaced by a pipe for one test.
struct StdinPipe {
  // A duplicate of the original standard input, which keeps it open while the pipe occupies
  // descriptor 0.
  int saved = -1;
  int writer = -1;
  StdinPipe() {
    int fds[2];
    if (pipe(fds) != 0) abort();
    saved = dup(0);
    dup2(fds[0], 0);
    // Descriptor 0 now refers to the read end, so this second descriptor for it is no longer
    // needed.
    close(fds[0]);
    writer = fds[1];
  }
  ~StdinPipe() {
    Close();
    // Puts the original input back and, by replacing descriptor 0, also closes the pipe's read end
    // there.
    dup2(saved, 0);
    close(saved);
  }
  // Writer and reader share one thread, so the bytes must fit in the pipe's buffer; a larger write
  // would block with nobody reading.
  void Send(const std::string& bytes) {
    ssize_t ignored = write(writer, bytes.data(), bytes.size());
    (void)ignored;
  }
  void Close() {
    // Once the write end is closed and the buffer drained, reads report end of input. The -1 mark
    // lets the destructor call this again after a test already has.
    if (writer >= 0) close(writer);
    writer = -1;
  }
};

TEST(ConsoleReadKey, HandsOutOneCodePerCallAndEndsWithTheInput) {
  StdinPipe in;
  in.Send("a\x1b[A\xc3\xa9\x7f\x1b[99~\r\x1b");
  in.Close();
  std::vector<int> codes;
  // Eight results are expected, including the final -1; the limit of 12 stops a reader that never
  // reports the end from looping forever.
  for (int i = 0; i < 12; i++) {
    int code = ConsoleReadKey();
    codes.push_back(code);
    if (code < 0) break;
  }
  // The arrow key takes two calls (0, then 72), the unknown ESC [ 99 ~ yields nothing, and the
  // trailing ESC is delivered as 27 because the input has ended.
  EXPECT_EQ(codes, (std::vector<int>{'a', 0, 72, 0x82, 8, 13, 27, -1}));
  EXPECT_EQ(ConsoleReadKey(), -1);
}

TEST(ConsoleReadKey, ALoneEscIsDeliveredWhileTheInputStaysOpen) {
  StdinPipe in;
  in.Send("\x1b");
  auto start = std::chrono::steady_clock::now();
  // The writer is still open, so end of input cannot release the ESC; only giving up the wait can.
  EXPECT_EQ(ConsoleReadKey(), 27);
  // Generous: proves the wait for the rest of a sequence is bounded.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A sequence sent after the lone ESC must still decode as one key, Page Down.
  in.Send("\x1b[6~");
  EXPECT_EQ(ConsoleReadKey(), 0);
  EXPECT_EQ(ConsoleReadKey(), 81);
  in.Close();
  EXPECT_EQ(ConsoleReadKey(), -1);
}

TEST(ConsoleReadKey, SequencesAcrossTheReadBufferAreNotCut) {
  StdinPipe in;
  std::string many;
  // 3-byte sequences after one byte: every read of the buffer splits one.
  many += "z";
  // Alternating Right (77) and Left (75) makes a lost or repeated sequence visible. The total is 1
  // + 300 * 3 = 901 bytes.
  for (int i = 0; i < 300; i++) many += (i % 2) ? "\x1b[C" : "\x1bOD";
  in.Send(many);
  in.Close();
  EXPECT_EQ(ConsoleReadKey(), 'z');
  for (int i = 0; i < 300; i++) {
    // ASSERT rather than EXPECT, because one slip would put the codes after it out of step and
    // bury the first failure.
    ASSERT_EQ(ConsoleReadKey(), 0) << i;
    ASSERT_EQ(ConsoleReadKey(), (i % 2) ? 77 : 75) << i;
  }
  EXPECT_EQ(ConsoleReadKey(), -1);
}
