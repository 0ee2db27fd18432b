// Text helpers: number conversion, filling, code page 437 folding and the
// capacity of fixed-size texts.
#include <gtest/gtest.h>

#include <string>

#include "text/text.h"

// The length goes in explicitly, so NUL bytes and codes above 0x7F reach the Text as they are.
// Passing a plain literal instead would end at its first NUL.
static Text T(const std::string& s) { return Text(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())); }
// Reads exactly `len` bytes rather than up to a NUL, so a text such as "a\0\0" compares at its
// full length of 3.
template <int Cap>
static std::string S(const TextN<Cap>& t) { return std::string(reinterpret_cast<const char*>(t.ch), t.len); }

// ---------------------------------------------------------------- ParseNumber

struct ParseCase {
  // Positions count from 1. A text that stops too early reports one past its last character: "+"
  // gives 2 and "$" gives 2. Blanks at the end are dropped first, so five blanks give 1, the same
  // as an empty text.
  const char* input;
  bool ok;
  int16_t value;  // the number, or the error position
};

// A value has to fit 32 bits first and is then cut to its low 16: 70000 - 65536 = 4464, and -32769
// is 0xFFFF7FFF, which leaves 0x7FFF = 32767. Decimal overflow is reported at the digit that
// causes it, the tenth in "2147483648" and, after the sign, position 11 in "-2147483649".
// Hexadecimal takes at most eight digits, leading zeros included, so "$000000001" fails at 10, its
// ninth digit.
static const ParseCase kParseCases[] = {
    // blanks around, and blanks only
    {"  12  ", true, 12},
    {"", false, 1},
    {" ", false, 1},
    {"     ", false, 1},
    {"12   ", true, 12},
    {"   12", true, 12},
    // error positions
    {"12x", false, 3},
    {"12x  ", false, 3},
    {"  x", false, 3},
    {"1 2", false, 2},
    {"x", false, 1},
    {"1$", false, 2},
    // tabs are not blanks, neither inside, before nor after
    {"1\t2", false, 2},
    {"\t5", false, 1},
    {"5\t", false, 2},
    {"5 \t", false, 2},
    // signs
    {"-5", true, -5},
    {"+7", true, 7},
    {" -5", true, -5},
    {"-0", true, 0},
    {"+", false, 2},
    {"-", false, 2},
    {"+-5", false, 2},
    {"- 5", false, 2},
    {"5-", false, 2},
    // hexadecimal
    {"$1F", true, 31},
    {"$1f", true, 31},
    {"$aBcD", true, static_cast<int16_t>(0xABCD)},
    {"-$10", true, -16},
    {"+$10", true, 16},
    {"$FFFFFFFF", true, -1},
    {"$12345678", true, 0x5678},
    {"$0000000F", true, 15},
    {"$123456789", false, 10},
    {"$000000001", false, 10},
    {"$", false, 2},
    {"$G", false, 2},
    {"$-1", false, 2},
    {"$1G", false, 3},
    {"  $10  ", true, 16},
    // 32-bit range, low 16 bits kept
    {"70000", true, 4464},
    {"32767", true, 32767},
    {"32768", true, -32768},
    {"65535", true, -1},
    {"65536", true, 0},
    {"-32769", true, 32767},
    {"007", true, 7},
    {"2147483647", true, -1},
    {"2147483648", false, 10},
    {"-2147483648", true, 0},
    {"-2147483647", true, 1},
    {"-2147483649", false, 11},
    {"99999999999", false, 10},
    {"4294967296", false, 10},
};

TEST(ParseNumber, Table) {
  for (const ParseCase& c : kParseCases) {
    // 12345 is no row's expected value, so a call that leaves `value` untouched fails the
    // comparison below.
    int16_t value = 12345;
    bool ok = ParseNumber(T(c.input), value);
    EXPECT_EQ(ok, c.ok) << "input \"" << c.input << "\"";
    EXPECT_EQ(value, c.value) << "input \"" << c.input << "\"";
    if (!ok) {
      // Since positions start at 1, a failed parse cannot leave 0 behind, which would look like a
      // parsed zero.
      EXPECT_NE(value, 0) << "input \"" << c.input << "\"";
    }
  }
}

TEST(ParseNumber, FullLengthTexts) {
  // 254 blanks then a digit: the position counts from the start of the text.
  std::string s(254, ' ');
  // 254 blanks and one character fill a Text to its capacity of 255. The bad character then sits
  // at position 255, which a signed byte could not hold.
  int16_t value = 0;
  EXPECT_TRUE(ParseNumber(T(s + "9"), value));
  EXPECT_EQ(value, 9);
  EXPECT_FALSE(ParseNumber(T(s + "x"), value));
  EXPECT_EQ(value, 255);
  // 255 blanks: empty after the blanks at the end are dropped.
  EXPECT_FALSE(ParseNumber(T(std::string(255, ' ')), value));
  EXPECT_EQ(value, 1);
}

// Blanks have to be skipped without trimming the caller's text, so the blanks on both sides must
// still be there afterwards.
TEST(ParseNumber, LeavesItsArgument) {
  Text t = T("  12  ");
  int16_t value = 0;
  ASSERT_TRUE(ParseNumber(t, value));
  EXPECT_EQ(S(t), "  12  ");
}

// Here all 32 bits count: 70000 stays 70000, where ParseNumber keeps 4464. Hexadecimal fills the
// whole bit pattern, so $80000000 is INT32_MIN.
TEST(TextToInt32, FullRange) {
  struct {
    const char* input;
    bool ok;
    int32_t value;
  } cases[] = {
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN},
      {"-$1", true, -1},
      {"70000", true, 70000},
      {"2147483648", false, 10},
  };
  for (const auto& c : cases) {
    int32_t value = 0;
    int pos = 0;
    bool ok = TextToInt32(reinterpret_cast<const uint8_t*>(c.input), static_cast<int>(strlen(c.input)), value, pos);
    EXPECT_EQ(ok, c.ok) << c.input;
    // One column serves both outcomes: the number when the parse succeeds, the position when it
    // fails.
    EXPECT_EQ(ok ? value : pos, c.value) << c.input;
  }
}

// ---------------------------------------------------------------- NumberText

TEST(NumberText, Values) {
  static_assert(decltype(NumberText(0))::Capacity() == 20);
  EXPECT_EQ(S(NumberText(0)), "0");
  EXPECT_EQ(S(NumberText(-1)), "-1");
  EXPECT_EQ(S(NumberText(7)), "7");
  EXPECT_EQ(S(NumberText(10)), "10");
  EXPECT_EQ(S(NumberText(120)), "120");
  EXPECT_EQ(S(NumberText(-305)), "-305");
  EXPECT_EQ(S(NumberText(2147483647)), "2147483647");
  // INT32_MIN has no positive counterpart in 32 bits, so plain negation before taking the digits
  // would overflow. It is also the longest result, ten digits and a sign.
  Text20 min = NumberText(INT32_MIN);
  EXPECT_EQ(min.len, 11);
  EXPECT_EQ(S(min), "-2147483648");
}

TEST(NumberText, RoundTripsThroughTextToInt32) {
  const int32_t samples[] = {0, 1, -1, 9, 10, 99, 100, -100, 32767, -32768, 65536, 123456789, -987654321, INT32_MAX, INT32_MIN};
  for (int32_t n : samples) {
    Text20 t = NumberText(n);
    int32_t back = 0;
    int pos = 0;
    ASSERT_TRUE(TextToInt32(t.ch, t.len, back, pos)) << n;
    EXPECT_EQ(back, n);
    EXPECT_NE(t[0], ' ');
    // The first digit is at index 1 after a minus sign, otherwise at 0. Zero is left out because
    // its only digit is '0'.
    if (n != 0) {
      EXPECT_NE(t[n < 0 ? 1 : 0], '0') << n;
    }
  }
}

// ---------------------------------------------------------------- padding

TEST(Pad, FillsOnTheRightAndNeverCuts) {
  EXPECT_EQ(S(PadBlanks(T("abc"), 2)), "abc");
  EXPECT_EQ(S(PadBlanks(T("abc"), 3)), "abc");
  EXPECT_EQ(S(PadBlanks(T("abc"), 6)), "abc   ");
  EXPECT_EQ(S(PadText(T("ab"), '.', 5)), "ab...");
  EXPECT_EQ(S(PadText(T(""), '*', 4)), "****");
  EXPECT_EQ(S(PadText(T(""), '*', 0)), "");
  EXPECT_EQ(S(PadText(T("xyz"), '*', 0)), "xyz");
  EXPECT_EQ(S(PadBlanks(T("xyz"), 0)), "xyz");
  // The expected string needs its length of 3, or it would end at the first NUL fill character.
  EXPECT_EQ(S(PadText(T("a"), 0x00, 3)), std::string("a\0\0", 3));
  EXPECT_EQ(S(PadText(T("a"), 0xDB, 3)), "a\xDB\xDB");

  std::string long200(200, 'q');
  EXPECT_EQ(S(PadBlanks(T(long200), 100)), long200);
  // 200 characters and 55 blanks make 255, the widest a Text can be.
  EXPECT_EQ(S(PadBlanks(T(long200), 255)), long200 + std::string(55, ' '));
  EXPECT_EQ(S(PadBlanks(T(""), 255)), std::string(255, ' '));
  std::string full(255, 'f');
  EXPECT_EQ(S(PadText(T(full), '.', 255)), full);

  Text arg = T("ab");
  Text padded = PadBlanks(arg, 10);
  EXPECT_EQ(S(arg), "ab");
  EXPECT_EQ(padded.len, 10);
}

// ---------------------------------------------------------------- case folding

// The expected folds, built from the grouped lists of which code goes where.
struct FoldTables {
  uint8_t up[256];
  uint8_t low[256];
};

// Starts with each code mapping to itself, then overrides those that fold. The two directions are
// not inverses: 0x84 goes up to a plain 'A', but 0x8E goes down to 0x84 and keeps its accent.
static FoldTables ExpectedFolds() {
  FoldTables t;
  for (int c = 0; c < 256; c++) t.up[c] = t.low[c] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; c++) t.up[c] = static_cast<uint8_t>(c - 'a' + 'A');
  for (int c = 'A'; c <= 'Z'; c++) t.low[c] = static_cast<uint8_t>(c - 'A' + 'a');

  struct Group {
    uint8_t to;
    std::initializer_list<int> from;
  };
  const Group upper[] = {
      {'A', {0x83, 0x84, 0x85, 0x86, 0x8E, 0x8F, 0xA0, 0xA6}},
      {'C', {0x87}},
      {'E', {0x82, 0x88, 0x89, 0x8A, 0x90}},
      {'I', {0x8B, 0x8C, 0x8D, 0xA1}},
      {'N', {0xA4, 0xA5}},
      {'O', {0x93, 0x94, 0x95, 0x99, 0xA2, 0xA7}},
      {'U', {0x81, 0x96, 0x97, 0x9A, 0xA3}},
      {'Y', {0x98}},
      {0x92, {0x91, 0x92}},
  };
  int upperCount = 5;  // 0x9B to 0x9F map to themselves
  for (const Group& g : upper) {
    for (int c : g.from) {
      t.up[c] = g.to;
      upperCount++;
    }
  }
  // The lists hold 34 codes, and the 5 unchanged ones make 39, as many as there are from 0x81 to
  // 0xA7. A code dropped from a list or entered twice shows here.
  EXPECT_EQ(upperCount, 39);

  // Each pair is the capital first, then its small letter.
  const int lowerPairs[][2] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
                               {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}};
  for (const auto& p : lowerPairs) t.low[p[0]] = static_cast<uint8_t>(p[1]);
  return t;
}

TEST(CaseFolding, EveryCodeOfUpCaseChar) {
  FoldTables t = ExpectedFolds();
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int c = 0; c < 256; c++) EXPECT_EQ(UpCaseChar(static_cast<uint8_t>(c)), t.up[c]) << "code 0x" << std::hex << c;
}

TEST(CaseFolding, EveryCodeOfLowCaseChar) {
  FoldTables t = ExpectedFolds();
  for (int c = 0; c < 256; c++) EXPECT_EQ(LowCaseChar(static_cast<uint8_t>(c)), t.low[c]) << "code 0x" << std::hex << c;
}

// Mostly codes at the edges of the folding ranges, where an off-by-one shows: '`' and '{' enclose
// a to z, '@' and '[' enclose A to Z, and 0x80 and 0xA8 lie just outside the accented block.
TEST(CaseFolding, NamedCases) {
  EXPECT_EQ(UpCaseChar('{'), '{');
  EXPECT_EQ(UpCaseChar(0x80), 0x80);
  EXPECT_EQ(UpCaseChar(0x87), 'C');
  EXPECT_EQ(UpCaseChar(0x91), 0x92);
  EXPECT_EQ(UpCaseChar(0xA8), 0xA8);
  EXPECT_EQ(UpCaseChar('`'), '`');
  EXPECT_EQ(LowCaseChar(0x9A), 0x81);
  EXPECT_EQ(LowCaseChar('['), '[');
  EXPECT_EQ(LowCaseChar('@'), '@');
  EXPECT_EQ(LowCaseChar(0xA6), 0xA6);
}

TEST(CaseFolding, Texts) {
  EXPECT_EQ(S(UpCaseText(T("d\x82mo"))), "DEMO");
  EXPECT_TRUE(UpCaseText(T("d\x82mo")) == "DEMO");
  EXPECT_EQ(S(UpCaseText(T("Demo 1!"))), "DEMO 1!");
  EXPECT_EQ(S(UpCaseText(T(""))), "");

  // Every code 1..255 in one text: same length, each passed through.
  std::string all;
  // Starting at 1 gives 255 codes, exactly what fits. With NUL included the last one would be cut.
  for (int c = 1; c < 256; c++) all.push_back(static_cast<char>(c));
  Text in = T(all);
  Text up = UpCaseText(in);
  ASSERT_EQ(up.len, 255);
  for (int i = 0; i < 255; i++) EXPECT_EQ(up[i], UpCaseChar(in[i]));
  EXPECT_EQ(S(in), all);  // the argument stays as it was
  // NUL is a character like any other.
  EXPECT_EQ(S(UpCaseText(T(std::string("a\0b", 3)))), std::string("A\0B", 3));
}

// ---------------------------------------------------------------- capacity

TEST(TextCapacity, CutOnAssignmentAndAppend) {
  std::string forty;
  // The letters run on from Z to A, so a cut at the wrong end or place changes the result.
  for (int i = 0; i < 40; i++) forty.push_back(static_cast<char>('A' + i % 26));
  Text t40 = T(forty);
  ASSERT_EQ(t40.len, 40);

  Text30 a(t40);
  EXPECT_EQ(S(a), forty.substr(0, 30));
  Text30 b;
  b = t40;
  EXPECT_EQ(S(b), forty.substr(0, 30));
  Text30 c(forty.c_str());
  EXPECT_EQ(S(c), forty.substr(0, 30));
  Text20 d;
  d = c;
  EXPECT_EQ(S(d), forty.substr(0, 20));
  Text back(d);  // a wider text takes all of it
  EXPECT_EQ(S(back), forty.substr(0, 20));

  // 25 characters plus 10 would be 35, so only "abcde" of the appended text fits into 30.
  Text30 e("0123456789012345678901234");
  e.Append("abcdefghij");
  EXPECT_EQ(S(e), "0123456789012345678901234abcde");
  // The text is full now, so a single character or another text appended to it is dropped and the
  // last 'e' stays.
  e.Append(static_cast<uint8_t>('!'));
  EXPECT_EQ(e.len, 30);
  EXPECT_EQ(e[29], 'e');
  e.Append(T("more"));
  EXPECT_EQ(e.len, 30);

  Text big(std::string(300, 'z').c_str());
  EXPECT_EQ(big.len, 255);
  Text joined = T(std::string(200, 'a')) + T(std::string(100, 'b'));
  EXPECT_EQ(S(joined), std::string(200, 'a') + std::string(55, 'b'));

  // Appending a text to itself doubles it, up to the capacity.
  Text50 self("0123456789012345678901234567890");
  // Source and target are the same object, so the length to copy must be fixed before it grows. 31
  // characters doubled would be 62; the capacity of 50 leaves room for 19 of the second copy,
  // which ends in '8'.
  self.Append(self);
  EXPECT_EQ(S(self), "01234567890123456789012345678900123456789012345678");
  self.Clear();
  EXPECT_TRUE(self.Empty());
}
