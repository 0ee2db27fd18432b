// The entry as a BBS meets it: arguments refused before the door starts.
#include <gtest/gtest.h>

#include "tests/support/harness.h"

struct BadArguments {
  std::vector<std::string> args;
};

TEST(Entry, UnusableHandleGivesUsageLineAndNoTrace) {
  const BadArguments cases[] = {{{}}, {{"DEMO"}}, {{"12x"}}, {{""}}, {{"-"}}, {{"1 2"}}, {{"DEMO", "3"}}};
  for (const BadArguments& c : cases) {
    TempDir dir;
    std::string out;
    int code = RunToEnd(dir.path, c.args, out);
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(code, 1) << shown;
    EXPECT_EQ(out, "Tazvik <handle>\r\n") << shown;
    EXPECT_FALSE(dir.Exists("Kestrap.Tra")) << shown;
  }
}
