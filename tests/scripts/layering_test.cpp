// The layering check (scripts/layering.py) on small trees of its own,
// compiled here into objects laid out as the build lays out its units':
// a clean tree passes without a word, and each fault the check claims to
// find fails it with exactly that fault named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

// Three folders of the stack: bbs on game on sys, each file using only
// what is below it, system headers in angle brackets beside ours.
const Files kClean = {
    {"sys/clock.h", "#pragma once\nint SysTicks();\n"},
    {"sys/clock.cpp",
     "#include \"sys/clock.h\"\n#include <sys/types.h>\nstatic int ticks;\n"
     "int SysTicks() { return ++ticks; }\n"},
    {"game/flow.h", "#pragma once\nint GameStep();\n"},
    {"game/flow.cpp",
     "#include \"game/flow.h\"\n#include \"game/play.h\"\n#include \"sys/clock.h\"\n"
     "int GameStep() { return GamePlay() + SysTicks(); }\n"},
    {"game/play.h", "#pragma once\nint GamePlay();\n"},
    {"game/play.cpp", "#include \"game/play.h\"\n#include \"../sys/clock.h\"\nint GamePlay() { return SysTicks(); }\n"},
    {"bbs/sysoplog.h", "#pragma once\nvoid BbsLog(int n);\n"},
    {"bbs/sysoplog.cpp",
     "#include \"bbs/sysoplog.h\"\n#include <sys/clock.h>\nvoid BbsLog(int n) { SysTicks(); (void)n; }\n"},
    {"bbs/cmdline.h", "#pragma once\nint BbsArgs();\n"},
    {"bbs/cmdline.cpp", "#include \"cmdline.h\"\n#include \"game/flow.h\"\nint BbsArgs() { return GameStep(); }\n"},
    {"bbs/main.cpp", "#include \"bbs/cmdline.h\"\n#include \"bbs/sysoplog.h\"\nint main() { BbsLog(BbsArgs()); }\n"},
};

// The clean tree with some files replaced or added.
Files With(const Files& changes) {
  // A copy, so each case starts from the whole clean tree and kClean itself stays as it is for the
  // next one.
  Files files = kClean;
  for (const auto& change : changes) {
    bool replaced = false;
    for (auto& file : files) {
      // Paths are compared as written. A change to "game/play.cpp" finds the clean file and takes
      // its place in the list, while "game/score.h" finds nothing and goes to the end, so no path
      // stands in the tree twice.
      if (file.first == change.first) {
        file.second = change.second;
        replaced = true;
      }
    }
    if (!replaced) files.push_back(change);
  }
  return files;
}

// Writes the tree, compiles every .cpp where the build puts a unit's
// objects (a program's main beside its own target) and runs the check.
int Check(const Files& files, std::string& out) {
  // Sources and objects live only as long as this call: the destructor removes both, and what the
  // caller keeps is the exit status and `out`.
  TempDir dir;
  const std::string src = dir.path + "/src", build = dir.path + "/build";
  // The whole tree is written before anything is compiled, because a .cpp may include a header
  // that comes later in the list: game/flow.cpp needs game/play.h, two entries further on.
  for (const auto& [path, text] : files) {
    // An ofstream makes no folders, so the file's own folder has to exist first. The stream is a
    // temporary, closed at the end of its statement, and the compiler therefore finds the full
    // text.
    fs::create_directories(fs::path(src + "/" + path).parent_path());
    std::ofstream(src + "/" + path) << text;
  }
  for (const auto& [path, text] : files) {
    // A header gets no object of its own; it is compiled only as part of the files that include
    // it.
    if (fs::path(path).extension() != ".cpp") continue;
    const std::string folder = path.substr(0, path.find('/'));
    const std::string name = fs::path(path).filename().string();
    // "bbs/cmdline.cpp" ends up as bbs/CMakeFiles/tazvik_bbs.dir/cmdline.cpp.o, and "bbs/main.cpp"
    // as bbs/CMakeFiles/bbs_program.dir/main.cpp.o.
    const std::string target = name == "main.cpp" ? folder + "_program" : "tazvik_" + folder;
    const std::string objDir = build + "/" + folder + "/CMakeFiles/" + target + ".dir";
    fs::create_directories(objDir);
    std::string log;
    // With src on the include path both "game/flow.h" and <sys/clock.h> are found from the top of
    // the tree, while <sys/types.h>, which the tree does not have, falls through to the system's.
    // Nothing is linked, so a tree may hold two main functions, as the case with game/main.cpp
    // does. Without optimisation the calls stay in the object as the source makes them.
    int status = RunShell("c++ -std=c++20 -O0 -c -I" + Quote(src) + " -o " + Quote(objDir + "/" + name + ".o") + " " +
                              Quote(src + "/" + path),
                          log);
    // A case that does not compile proves nothing about the check. The -1 is neither the 0 nor the
    // 1 the tests expect, so they fail, and `out` then shows the compiler's own words.
    if (status != 0) {
      out = path + " does not compile: " + log;
      return -1;
    }
  }
  // The result is the script's exit status. RunShell joins both output streams, so a Python
  // traceback would land in `out` as well and spoil the comparison with the expected text.
  return RunShell("python3 " + Quote(std::string(TAZVIK_SOURCE_DIR) + "/scripts/layering.py") + " " + Quote(src) + " " +
                      Quote(build),
                  out);
}

// The clean tree holds the allowed spellings too: a header named from the top, beside its file
// ("cmdline.h"), by a relative path ("../sys/clock.h") and in angle brackets. None of them may be
// reported.
TEST(Layering, ACleanTreePasses) {
  std::string out;
  EXPECT_EQ(Check(kClean, out), 0) << out;
  // Exit status 0 is not enough: a warning printed on the way to a pass fails here.
  EXPECT_EQ(out, "");
}

// Each case changes just enough of the clean tree for one fault. The first, for example, includes
// bbs/cmdline.h but calls nothing from it, so the include is reported and no use of a function
// beside it. The last keeps to one folder, where flow.cpp already calls GamePlay and the new
// play.cpp calls GameStep back.
TEST(Layering, EachFaultFailsTheCheckNamingIt) {
  const struct {
    const char* what;
    Files files;
    const char* fault;
  } cases[] = {
      {"an include from above, from the top of the tree",
       With(
           {{"game/play.cpp", "#include \"game/play.h\"\n#include \"bbs/cmdline.h\"\nint GamePlay() { return 0; }\n"}}),
       "game/play.cpp includes bbs/cmdline.h from a folder above it\n"},
      {"an include from above in angle brackets",
       With({{"game/play.cpp", "#include \"game/play.h\"\n#include <bbs/sysoplog.h>\nint GamePlay() { return 0; }\n"}}),
       "game/play.cpp includes bbs/sysoplog.h from a folder above it\n"},
      {"an include from above by a relative path",
       With({{"game/play.cpp",
              "#include \"game/play.h\"\n#include \"../bbs/cmdline.h\"\nint GamePlay() { return 0; }\n"}}),
       "game/play.cpp includes ../bbs/cmdline.h from a folder above it\n"},
      {"a header including from above",
       With({{"game/flow.h", "#pragma once\n#  include \"bbs/sysoplog.h\"\nint GameStep();\n"}}),
       "game/flow.h includes bbs/sysoplog.h from a folder above it\n"},
      {"a call into a folder above with no include at all",
       With({{"game/play.cpp",
              "#include \"game/play.h\"\nvoid BbsLog(int n);\nint GamePlay() { BbsLog(1); return 0; }\n"}}),
       "game/play.cpp uses BbsLog(int) from bbs/sysoplog.cpp, a folder above it\n"},
      {"a program's main calling into a folder above",
       With({{"game/main.cpp", "int BbsArgs();\nint main() { return BbsArgs(); }\n"}}),
       "game/main.cpp uses BbsArgs() from bbs/cmdline.cpp, a folder above it\n"},
      {"another file's variable",
       With({{"sys/clock.h", "#pragma once\nint SysTicks();\nextern int gTicks;\n"},
             {"sys/clock.cpp", "#include \"sys/clock.h\"\nint gTicks;\nint SysTicks() { return ++gTicks; }\n"},
             {"game/play.cpp",
              "#include \"game/play.h\"\n#include \"sys/clock.h\"\nint GamePlay() { return gTicks = 0; }\n"}}),
       "game/play.cpp uses sys/clock.cpp's variable gTicks\n"},
      {"an inline variable in a header written from two files",
       With({{"game/score.h", "#pragma once\ninline int gScore;\n"},
             {"game/flow.cpp",
              "#include \"game/flow.h\"\n#include \"game/play.h\"\n#include \"game/score.h\"\n"
              "int GameStep() { gScore = 1; return GamePlay(); }\n"},
             {"game/play.cpp",
              "#include \"game/play.h\"\n#include \"game/score.h\"\n"
              "int GamePlay() { return ++gScore; }\n"}}),
       "game/flow.cpp and game/play.cpp each hold a copy of the variable gScore: one file must own it\n"},
      {"two files that need each other",
       With({{"game/play.cpp",
              "#include \"game/play.h\"\n#include \"game/flow.h\"\n"
              "int GamePlay() { return GameStep(); }\n"}}),
       "files need each other: game/flow.cpp -> game/play.cpp -> game/flow.cpp\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    // Exactly 1, not just anything but 0: a tree that does not compile gives -1 and must not count
    // as a fault found.
    EXPECT_EQ(Check(c.files, out), 1) << out;
    // The whole output is compared, so a second message, another order of the files or a missing
    // line end fails the case.
    EXPECT_EQ(out, c.fault);
  }
}

// With no objects there is nothing to check against: that is a fault of
// its own, never a pass.
TEST(Layering, NoObjectsIsNoPass) {
  TempDir dir;
  std::string out;
  // The same empty directory serves as source tree and as build tree, so there is no include to
  // complain about either and the one message left is the one about objects.
  EXPECT_EQ(RunShell("python3 " + Quote(std::string(TAZVIK_SOURCE_DIR) + "/scripts/layering.py") + " " +
                         Quote(dir.path) + " " + Quote(dir.path),
                     out),
            1);
  EXPECT_EQ(out, "no objects under " + dir.path + "\n");
}

}  // namespace
