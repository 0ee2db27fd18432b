// The command line: the handle, DEMO, WATCH, -D and the connection options, in
// any order after the handle; unknown words stay ignored.
#include "bbs/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<const char*> args;  // after the program name
  bool ok;
  bool hasHandle;
  int handle;
  bool demo, telnet, utf8, vtKeys, noLocal;
  const char* drop;
};

bool Parse(const Case& c, CmdLine& out) {
  std::vector<const char*> argv = {"tazvik"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  return CmdLineParse(static_cast<int>(argv.size()), argv.data(), out);
}

TEST(CmdLine, Table) {
  const Case cases[] = {
      {{}, false, false, 0, false, false, false, false, false, nullptr},
      {{"x"}, false, false, 0, false, false, false, false, false, nullptr},
      {{"5"}, true, true, 5, false, false, false, false, false, nullptr},
      {{"0", "demo"}, true, true, 0, true, false, false, false, false, nullptr},
      {{"7", "--utf8", "DeMo", "junk", "--telnet"}, true, true, 7, true, true, true, false, false, nullptr},
      {{"3", "--vt-keys", "--no-local", "-D", "/tmp/door32.sys"}, true, true, 3, false, false, false, true, true,
       "/tmp/door32.sys"},
      {{"-D", "drop", "DEMO", "--telnet"}, true, false, 0, true, true, false, false, false, "drop"},
      // A path that happens to read like an option is still the path.
      {{"-D", "--utf8"}, true, false, 0, false, false, false, false, false, "--utf8"},
      {{"4", "-D"}, false, true, 4, false, false, false, false, false, nullptr},
      {{"--telnet", "4"}, false, false, 0, false, false, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const char* a : c.args) name += std::string(a) + " ";
    CmdLine cmd;
    ASSERT_EQ(Parse(c, cmd), c.ok) << name;
    if (!c.ok) continue;
    EXPECT_EQ(cmd.hasHandle, c.hasHandle) << name;
    EXPECT_EQ(cmd.handle, c.handle) << name;
    EXPECT_EQ(cmd.demo, c.demo) << name;
    EXPECT_EQ(cmd.telnet, c.telnet) << name;
    EXPECT_EQ(cmd.utf8, c.utf8) << name;
    EXPECT_EQ(cmd.vtKeys, c.vtKeys) << name;
    EXPECT_EQ(cmd.noLocal, c.noLocal) << name;
    EXPECT_STREQ(cmd.dropPath, c.drop) << name;
  }
}

// WATCH makes the door a viewer: any letter case, anywhere after the
// handle or the drop file, beside DEMO or not.
TEST(CmdLine, Watch) {
  const struct {
    std::vector<const char*> args;
    bool watch, demo;
  } cases[] = {
      {{"3", "WATCH"}, true, false},
      {{"3", "-D", "drop", "watch"}, true, false},
      {{"-D", "drop", "--vt-keys", "WaTcH"}, true, false},
      {{"3", "watch", "demo"}, true, true},
      {{"3", "watching"}, false, false},
      {{"3", "-D", "WATCH"}, false, false},  // the drop file's path
  };
  for (const auto& c : cases) {
    Case parse{c.args, true, false, 0, false, false, false, false, false, nullptr};
    CmdLine cmd;
    ASSERT_TRUE(Parse(parse, cmd));
    EXPECT_EQ(cmd.watch, c.watch) << c.args.back();
    EXPECT_EQ(cmd.demo, c.demo) << c.args.back();
  }
}

}  // namespace
