// Text files read with the line rules, numbers read from them, and raw
// blocks, from memory and from disk.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sys/textfile.h"
#include "tests/support/harness.h"

// Collects lines until RtEof answers true. The bound of 100 lines lets a reader that never reports
// the end fail the comparison instead of hanging the test.
static std::vector<std::string> ReadAllLines(RtFile& file, int cap) {
  std::vector<std::string> lines;
  // The extra byte keeps the vector from being empty in the capacity 0 case, so data() still
  // points at real storage.
  std::vector<uint8_t> buf(static_cast<size_t>(cap) + 1);
  while (!RtEof(file) && lines.size() < 100) {
    int n = RtReadLine(file, buf.data(), cap);
    // Built from the returned length, not up to a terminator, so NUL bytes inside a line are
    // compared too.
    lines.emplace_back(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
  }
  return lines;
}

// All lines are copied out before this returns, while data is still alive, so no caller has to
// keep the bytes behind the RtFile.
static std::vector<std::string> LinesOf(const std::string& data, int cap) {
  RtFile file;
  RtOpenMemory(file, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return ReadAllLines(file, cap);
}

// Makes lines readable in a failure message: each in brackets, bytes below 0x20 as hex. "a\nb"
// becomes [a<0A>b]; bytes from 0x7F up pass through unchanged.
static std::string Show(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) {
    s += "[";
    for (char c : l) {
      // Without the cast a signed char would make 0xFF negative, and it would be shown as a
      // control byte.
      if (static_cast<uint8_t>(c) < 0x20) {
        char hex[8];
        snprintf(hex, sizeof hex, "<%02X>", static_cast<uint8_t>(c));
        s += hex;
      } else {
        s += c;
      }
    }
    // Shortens a long line in place. The size of s less that of l is what stood before this line's
    // text, so about 20 characters of it stay: for a first line of 255 x, 256 - 255 + 20 = 21
    // keeps the bracket and 20 x, then "...(255)". Each byte shown as hex adds three to what is
    // kept.
    if (l.size() > 60) s = s.substr(0, s.size() - l.size() + 20) + "...(" + std::to_string(l.size()) + ")";
    s += "]";
  }
  return s;
}

// ---------------------------------------------------------------- line rules

struct LineCase {
  const char* what;
  std::string data;
  // The most bytes stored of one line; a longer line is still consumed up to its end.
  int cap;
  std::vector<std::string> lines;
};

TEST(RtReadLine, LineRules) {
  const std::string x5000(5000, 'x');
  // With 4095 bytes in front, a CR sits at offset 4095 and its LF at 4096, so the pair is split by
  // a 4096-byte boundary and must still count as one line end.
  const std::string y4095(4095, 'y');
  // One byte more puts the CR, or the SUB, first behind that boundary.
  const std::string z4096(4096, 'z');
  // Literals are split after \x1A where a hex digit follows, as the escape would otherwise swallow
  // it. The row with a NUL passes its length, since a string made from a bare literal would stop
  // there.
  const LineCase cases[] = {
      {"CR alone", "a\rb\r", 255, {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", 255, {"a", "b"}},
      {"LF alone is a character", "a\nb\r\n", 255, {"a\nb"}},
      {"LF CR", "a\n\rb", 255, {"a\n", "b"}},
      {"LF after a CR LF starts the next line", "a\r\n\nb", 255, {"a", "\nb"}},
      {"CR CR LF", "a\r\r\nb", 255, {"a", "", "b"}},
      {"SUB mid-line ends the file", "ab\x1A" "cd\r\nef\r\n", 255, {"ab"}},
      {"SUB at a line start", "a\r\n\x1A" "b\r\n", 255, {"a"}},
      {"SUB right after CR", "a\r\x1A\n", 255, {"a"}},
      {"SUB only", "\x1A", 255, {}},
      {"no final line end", "abc", 255, {"abc"}},
      {"two lines, no final end", "abc\r\ndef", 255, {"abc", "def"}},
      {"empty file", "", 255, {}},
      {"one empty line", "\r\n", 255, {""}},
      {"one CR", "\r", 255, {""}},
      {"empty lines", "\r\n\r\nx\r\n\r\n", 255, {"", "", "x", ""}},
      {"NUL and other bytes are characters", std::string("a\0\x1B\x7F\xFF\tb\r\n", 8), 255, {std::string("a\0\x1B\x7F\xFF\tb", 7)}},
      {"capacity cut, rest skipped", "abcdef\r\nxy\r\n", 3, {"abc", "xy"}},
      {"capacity cut over a lone LF", "abcd\nef\r\ngh", 3, {"abc", "gh"}},
      {"capacity cut then SUB", "abcdef\x1Agh", 3, {"abc"}},
      {"capacity exact", "abc\r\nxy", 3, {"abc", "xy"}},
      {"capacity 0", "abc\r\ndef", 0, {"", ""}},
      {"longer than the buffer, cut", x5000 + "\r\ntail", 255, {std::string(255, 'x'), "tail"}},
      {"longer than the buffer, whole", x5000 + "\r\ntail", 6000, {x5000, "tail"}},
      {"CR ends a buffer, LF starts the next", y4095 + "\r\nnext\r\n", 5000, {y4095, "next"}},
      {"CR starts the second buffer", z4096 + "\r\nnext", 5000, {z4096, "next"}},
      {"LF alone at a buffer end", y4095 + "\nq\r\n", 5000, {y4095 + "\nq"}},
      {"SUB at a buffer start", z4096 + "\x1A" + "rest", 5000, {z4096}},
  };
  for (const LineCase& c : cases) {
    std::vector<std::string> got = LinesOf(c.data, c.cap);
    EXPECT_EQ(got, c.lines) << c.what << ": got " << Show(got) << ", want " << Show(c.lines);
  }
}

TEST(RtReadLine, OneMegabyteLine) {
  std::string big(1 << 20, 'm');
  // Marks every 997th byte with a letter that depends on its position. As 4096 is no multiple of
  // 997, a buffer's worth lost or repeated would shift the marks and show in the comparison.
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  std::string data = big + "\r\nsecond\r\n";
  EXPECT_EQ(LinesOf(data, 255), (std::vector<std::string>{big.substr(0, 255), "second"}));
  EXPECT_EQ(LinesOf(data, 1 << 20), (std::vector<std::string>{big, "second"}));
}

TEST(RtReadLine, EofComesRightAfterTheLastLine) {
  RtFile file;
  const std::string data = "one\r\ntwo\r\n";
  RtOpenMemory(file, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  uint8_t buf[10];
  EXPECT_FALSE(RtEof(file));
  EXPECT_EQ(RtReadLine(file, buf, 10), 3);
  EXPECT_FALSE(RtEof(file));
  EXPECT_EQ(RtReadLine(file, buf, 10), 3);
  // The final LF must already be consumed with its CR here; left behind, it would count as the
  // start of a third line.
  EXPECT_TRUE(RtEof(file));
  EXPECT_EQ(RtReadLine(file, buf, 10), 0);  // reading on at the end gives nothing
  EXPECT_TRUE(RtEof(file));
}

// ---------------------------------------------------------------- numbers

struct IntCase {
  const char* what;
  std::string data;
  // False when the word is no number in the 32-bit range. Finding no word before the end is a
  // success with 0.
  bool ok;
  int32_t value;     // checked when ok
  const char* next;  // the line read after the number; nullptr: at the end
};

// The number is the first word after any blanks, controls and line ends, and the rest of its line
// goes with it: "1 2\r\n3" gives 1 and leaves "3". A bad word also uses up its line, so reading
// can go on behind it.
TEST(RtReadInt, Table) {
  const IntCase cases[] = {
      {"word after the number", "  250 word\r\nName\r\n", true, 250, "Name"},
      {"blanks, controls and empty lines first", "\r\n\r\n \t\x01\x1F-5\r\nX", true, -5, "X"},
      {"lone LFs skipped first", "\n\n7\r\nX", true, 7, "X"},
      {"plus sign", "+5\r\nX", true, 5, "X"},
      {"minus zero", "-0", true, 0, nullptr},
      {"leading zeros", "0042\r\n", true, 42, nullptr},
      {"no line end", "42", true, 42, nullptr},
      {"two numbers on a line: the second is skipped", "1 2\r\n3", true, 1, "3"},
      {"LF after the word is inside the line", "7\nX\r\nY", true, 7, "Y"},
      {"SUB ends the word and the file", "5\x1A" "9\r\n", true, 5, nullptr},
      {"largest", "2147483647\r\n", true, 2147483647, nullptr},
      {"smallest", "-2147483648\r\n", true, INT32_MIN, nullptr},
      {"end of file: 0", "", true, 0, nullptr},
      {"only blanks and line ends: 0", "   \r\n\r\n\t", true, 0, nullptr},
      {"SUB before the word: 0", "  \x1A" "5", true, 0, nullptr},
      {"letter after digits: its line is skipped", "12x rest\r\nNext", false, 0, "Next"},
      {"sign alone", "-\r\n", false, 0, nullptr},
      {"plus alone", "+ 5\r\n", false, 0, nullptr},
      {"two signs", "--5", false, 0, nullptr},
      {"sign after digits", "5-", false, 0, nullptr},
      {"hexadecimal is not read", "$10", false, 0, nullptr},
      {"high byte belongs to the word", "\xFF" "5", false, 0, nullptr},
      {"above the range", "2147483648", false, 0, nullptr},
      {"below the range", "-2147483649", false, 0, nullptr},
      {"far above the range", "99999999999999999999999", false, 0, nullptr},
  };
  for (const IntCase& c : cases) {
    RtFile file;
    RtOpenMemory(file, reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
    // A value no row expects, so a call that succeeds without storing anything fails even where 0
    // is wanted.
    int32_t value = 12345;
    bool ok = RtReadInt(file, value);
    EXPECT_EQ(ok, c.ok) << c.what;
    // What a failed read leaves in value is not checked.
    if (ok && c.ok) {
      EXPECT_EQ(value, c.value) << c.what;
    }
    if (c.next) {
      std::vector<std::string> rest = ReadAllLines(file, 255);
      EXPECT_FALSE(rest.empty()) << c.what;
      // EXPECT_FALSE does not stop the test, so rest[0] needs its own guard.
      if (!rest.empty()) {
        EXPECT_EQ(rest[0], c.next) << c.what;
      }
    } else {
      EXPECT_TRUE(RtEof(file)) << c.what;
    }
  }
}

TEST(RtReadInt, SequenceThenEnd) {
  const std::string data = "1\r\n\r\n  -2 x\r\n\r\n3";
  RtFile file;
  RtOpenMemory(file, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  int32_t v = 99;
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, 1);
  // Skips the empty line and the indent, takes -2 and drops " x" with the line end.
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, -2);
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(RtEof(file));
  // Reset so that the 0 below has to come from the call at the end of the file.
  v = 99;
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, 0);
}

// ---------------------------------------------------------------- real files

TEST(RtFileOnDisk, LinesNumbersAndBlocks) {
  TempDir dir;
  std::string padding(5000, 'p');  // crosses the buffer on the descriptor
  // Mixes number lines and text lines, so both readers must leave the shared position exactly at
  // the next line's start. The bytes after SUB are there for the block read only.
  std::string content = "  250 word\r\nName\n with LF\r\n" + padding + "\r\n\r\n-7\r\nlast\x1A" "after";
  dir.Write("f.txt", content);
  std::string path = dir.path + "/f.txt";

  RtFile file;
  ASSERT_TRUE(RtOpenRead(file, path.c_str()));
  int32_t v = 0;
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, 250);
  uint8_t buf[300];
  int n = RtReadLine(file, buf, 30);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), "Name\n with LF");
  // Stores 255 of the 5000 bytes but moves past the whole line, across buffer refills.
  n = RtReadLine(file, buf, 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), padding.substr(0, 255));
  // Passes over the empty line after the padding to reach -7.
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, -7);
  EXPECT_FALSE(RtEof(file));
  n = RtReadLine(file, buf, 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), "last");
  EXPECT_TRUE(RtEof(file));
  RtClose(file);
  EXPECT_EQ(file.fd, -1);

  // Raw blocks take every byte, SUB and what follows included.
  ASSERT_TRUE(RtOpenRead(file, path.c_str()));
  std::string raw;
  // The content is 5045 bytes, so this takes at least 20 calls, and the last block may be short; 0
  // marks the end.
  uint8_t block[255];
  while ((n = RtReadBlock(file, block, 255)) > 0) raw.append(reinterpret_cast<char*>(block), static_cast<size_t>(n));
  RtClose(file);
  EXPECT_EQ(raw, content);
}

TEST(RtFileOnDisk, AbsentFiles) {
  TempDir dir;
  RtFile file;
  EXPECT_FALSE(RtOpenRead(file, (dir.path + "/missing").c_str()));
  EXPECT_EQ(file.fd, -1);
  // A directory of that name counts as absent too.
  ASSERT_EQ(mkdir((dir.path + "/sub").c_str(), 0755), 0);
  // On POSIX a directory can be opened for reading, so a successful open alone does not prove that
  // there is a file.
  EXPECT_FALSE(RtOpenRead(file, (dir.path + "/sub").c_str()));
  EXPECT_EQ(file.fd, -1);
}
