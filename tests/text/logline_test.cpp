// Tazvik.Log's one form of line: the bytes after the stamp for who and
// what, control bytes anywhere shown as "?", the cut at the buffer's end,
// and lines appended whole to a file made on the first.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/harness.h"
#include "text/logline.h"

static const std::regex kStamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

struct LineCase {
  const char* label;
  std::string who;
  std::string what;
  size_t size;
  std::string after;  // the line after its 19-byte stamp
};

TEST(LogLine, StampWhoWhatAndTheLineEnd) {
  const std::string cp437 = "Ren\x82 \xB0\xDB\xFE";  // bytes above 0x7F are drawn, never changed
  const LineCase cases[] = {
      {"plain", "league SNAKE pid 42", "quarantine: a.tzl: not signed", 600,
       " league SNAKE pid 42 quarantine: a.tzl: not signed\r\n"},
      {"nothing to say", "node 3 pid 7", "", 600, " node 3 pid 7 \r\n"},
      {"code page 437", "node 1 pid 2", cp437, 600, " node 1 pid 2 " + cp437 + "\r\n"},
      {"a line end in what", "node 1 pid 2", "a\r\nb\nc\rd", 600, " node 1 pid 2 a??b?c?d\r\n"},
      {"codes in what", "node 1 pid 2", std::string("\x1B[2J\x07\x7F\x1F\x00z", 9), 600,
       " node 1 pid 2 ?[2J????z\r\n"},
      {"codes in who", "league S\x1B[1mX pid 9", "x", 600, " league S?[1mX pid 9 x\r\n"},
      {"cut at the end of the buffer", "node 1 pid 2", std::string(100, 'w'), 60,
       " node 1 pid 2 " + std::string(60 - 3 - 19 - 14, 'w') + "\r\n"},
      {"exactly the room it needs", "who", "what", 7 + kLogLineFrame, " who what\r\n"},
      {"one byte short", "who", "what", 6 + kLogLineFrame, " who wha\r\n"},
  };
  for (const LineCase& c : cases) {
    std::string out(c.size, '#');
    const int len = LogLineFormat(c.who.c_str(), c.what.data(), c.what.size(), out.data(), c.size);
    ASSERT_GE(len, 19) << c.label;
    ASSERT_LT(static_cast<size_t>(len), c.size) << c.label;
    EXPECT_EQ(out[static_cast<size_t>(len)], '\0') << c.label;
    EXPECT_TRUE(std::regex_match(out.substr(0, 19), kStamp)) << c.label << ": " << out.substr(0, 19);
    EXPECT_EQ(out.substr(19, static_cast<size_t>(len) - 19), c.after) << c.label;
  }
}

TEST(LogLine, AppendsWholeLinesToAFileMadeOnTheFirst) {
  TempDir dir;
  const std::string path = dir.path + "/" + kLogLineFile;
  char line[64];
  ASSERT_TRUE(LogLineAppend(path.c_str(), "node 1 pid 2", "one", 3, line, sizeof line));
  ASSERT_TRUE(LogLineAppend(path.c_str(), "node 1 pid 2", "two\n", 4, line, sizeof line));
  std::vector<std::string> lines = SplitLines(dir.Read(kLogLineFile));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(19), " node 1 pid 2 one\r");
  EXPECT_EQ(lines[1].substr(19), " node 1 pid 2 two?\r");
  EXPECT_FALSE(LogLineAppend((dir.path + "/none/" + kLogLineFile).c_str(), "w", "x", 1, line, sizeof line))
      << "a log that cannot be written says so";
}
