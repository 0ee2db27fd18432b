// The real binary started by a BBS with a drop file: the caller's name at
// the name prompt, AVATAR, a plain-ASCII caller, the caller's time running
// out, an unusable drop file, and the sysop's log of two doors at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

#include "console/console.h"
#include "door/mirror.h"
#include "sys/os.h"
#include "tests/support/e2e.h"

namespace {

const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";


// A text matched as it is by a regular expression.
std::string Literal(const std::string& text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

// DOOR32.SYS, CR LF.
std::string Door32(const std::string& handle, const std::string& alias, const std::string& minutes,
                   const std::string& emulation, const std::string& node) {
  std::string s;
  for (const std::string& line : {std::string("2"), handle, std::string("38400"), std::string("Test BBS"),
                                  std::string("7"), std::string("Real Name"), alias, std::string("50"), minutes,
                                  emulation, node}) {
    s += line + "\r\n";
  }
  return s;
}

// DOOR.SYS of 31 lines, LF.
std::string DoorSys(const std::string& seconds, const std::string& graphics) {
  std::vector<std::string> l(31, "0");
  l[0] = "COM1:";
  l[3] = "5";
  l[9] = "Dora Full Name";
  l[17] = seconds;
  l[18] = "1";
  l[19] = graphics;
  std::string s;
  for (const std::string& line : l) s += line + "\n";
  return s;
}


// Crash on the walled-off level with 10 points: right to the wall, back.
testing::AssertionResult PlayToNamePrompt(DoorProcess& door, const std::string& headAtWall = HeadAt(6, 2)) {
  door.Send(" 6");
  if (door.WaitFor(headAtWall, 10000) == std::string::npos) return testing::AssertionFailure() << "no head at the wall";
  door.Send("4");
  return ToNamePrompt(door);
}

// An unusable drop file: the sysop reads why on standard output and in
// the log; nothing else is touched.
TEST(DropE2e, UnusableDropFileGivesOneLineAndALogLine) {
  struct Case {
    std::vector<std::string> args;
    std::string content;  // written as door32.sys ("" none)
    std::string line;     // %P: the directory
  };
  const Case cases[] = {
      {{"%H", "-D", "missing.sys"}, "", "Drop file missing.sys: cannot be read"},
      {{"-D", "."}, "", "Drop file .: no door32.sys, DOOR32.SYS, door.sys or DOOR.SYS in this directory"},
      {{"-D", "door32.sys"}, Door32("-1", "Wanda", "45", "1", "1"),
       "Drop file door32.sys line 2: handle -1 is no connection (give the handle on the command line)"},
      {{"%H", "-D", "door32.sys"}, Door32("3", "Wanda", "soon", "1", "1"),
       "Drop file door32.sys line 9: \"soon\" is not a number"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    MakeGameDir(dir, {"crash"});
    if (!c.content.empty()) dir.Write("door32.sys", c.content);
    DoorProcess door(dir.path, c.args);
    EXPECT_EQ(door.Wait(5000), 1) << c.line;
    door.Drain(50);
    EXPECT_EQ(door.received, "") << c.line;
    EXPECT_EQ(door.Stdout(), c.line + "\r\n");
    EXPECT_FALSE(dir.Exists("Kestrap.Tra")) << c.line;
    std::vector<std::string> log = SplitLines(dir.Read("Tazvik.Log"));
    ASSERT_EQ(log.size(), 1u) << c.line;
    EXPECT_TRUE(std::regex_match(log[0], std::regex(kStamp + R"( node - pid \d+ not started: )" + Literal(c.line) + "\r")))
        << log[0];
  }
}

// Where standard output is the caller's own line (handle 1: a socket, or
// a pseudo-terminal that adds the CR itself), the caller gets one plain
// line to pass on, and the sysop's log says why.
TEST(DropE2e, UnusableDropFileOnHandle1TellsTheCallerOneLine) {
  const std::string told = "This door is not set up right. Please tell the sysop.";
  const std::string why = "Drop file door32.sys line 9: \"soon\" is not a number";
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "pseudo-terminal" : "socket");
    TempDir dir;
    MakeGameDir(dir, {"crash"});
    dir.Write("door32.sys", Door32("-1", "Wanda", "soon", "1", "1"));
    OperatorTerminal pty;
    LaunchPlan plan{.args = {"1", "-D", "door32.sys"}, .dir = dir.path};
    if (terminal) {
      plan.socket = false;
      plan.beforeExec = pty.AsOwnTerminal();
    } else {
      plan.beforeExec = [] {
        dup2(kLaunchHandle, 0);
        dup2(kLaunchHandle, 1);
      };
    }
    DoorProcess door(plan);
    EXPECT_EQ(door.Wait(5000), 1);
    std::string seen;
    if (terminal) {
      pty.Read(200);
      seen = pty.seen;
    } else {
      door.Drain(50);
      seen = door.received;
    }
    EXPECT_EQ(seen, told + "\r\n");
    std::vector<std::string> log = SplitLines(dir.Read("Tazvik.Log"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(std::regex_match(log[0], std::regex(kStamp + R"( node - pid \d+ not started: )" + Literal(why) + "\r")))
        << log[0];
    EXPECT_FALSE(dir.Exists("Kestrap.Tra"));
  }
}

// The prompt starts from the caller's name: Enter takes it, it can be
// edited, ESC keeps it. The first case takes the handle from the file.
TEST(DropE2e, CallersNameAtTheNamePrompt) {
  struct Case {
    std::vector<std::string> args;
    std::string handleLine;
    std::string keys;
    std::string stored;
  };
  const Case cases[] = {
      {{"-D", "door32.sys"}, "3", "\r", "Wanda Caller"},
      {{"%H", "-D", "door32.sys"}, "-1", "\b\b\b\b\b\bRose\r", "Wanda Rose"},
      {{"%H", "-D", "."}, "-1", "XYZ\x1b", "Wanda Caller"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    MakeGameDir(dir, {"walled_off_food"});
    dir.Write("door32.sys", Door32(c.handleLine, "Wanda Caller", "45", "1", "2"));
    DoorProcess door(dir.path, c.args);
    ASSERT_TRUE(PlayToNamePrompt(door));
    ASSERT_NE(door.WaitFor(kNamePrompt + Esc("[0;37;40;1m") + "Wanda Caller", 5000), std::string::npos) << c.stored;
    EXPECT_TRUE(NameToTheEnd(door, c.keys)) << c.stored;
    EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, 6 + c.stored.size()), "10\r\n" + c.stored + "\r\n") << c.stored;
    std::vector<std::string> log = SplitLines(dir.Read("Tazvik.Log"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(std::regex_match(log[0], std::regex(kStamp + R"( node 2 pid \d+ start: caller "Wanda Caller", )"
                                                             R"(handle 3 \(socket\), ANSI, time left 45:00, drop file .*door32.sys\r)")))
        << log[0];
    EXPECT_TRUE(std::regex_match(log[1], std::regex(kStamp + R"( node 2 pid \d+ end: game over, exit code 0, score 10\r)")))
        << log[1];
  }
}

TEST(DropE2e, AvatarGameToTheHallOfFame) {
  TempDir dir;
  MakeGameDir(dir, {"walled_off_food"});
  dir.Write("door32.sys", Door32("-1", "Ava", "45", "2", "1"));
  DoorProcess door(dir.path, {"%H", "-D", "door32.sys"});
  ASSERT_TRUE(PlayToNamePrompt(door, std::string("\x16\x08\x02\x0b{}")));
  // AVATAR: colour 15, then the name as it starts out.
  ASSERT_NE(door.WaitFor(kNamePrompt + "\x16\x01\x0f" "Ava", 5000), std::string::npos);
  EXPECT_TRUE(NameToTheEnd(door, "\r"));
  const std::string& sent = door.received;
  // No ANSI code at all (the fixture screens hold none); AVATAR cursor
  // codes, and runs packed: the game-over box's 30 blanks.
  EXPECT_EQ(sent.find('\x1b'), std::string::npos);
  EXPECT_NE(sent.find(std::string("\x16\x08\x02\x0b{}")), std::string::npos);
  EXPECT_NE(sent.find(std::string("\x19 \x1e")), std::string::npos);
  EXPECT_EQ(sent.find(std::string(30, ' ')), std::string::npos);

  // The mirror's picture of the stream: the hall of fame with the new
  // entry blinking yellow in place 1.
  ResetAll();
  for (size_t at = 0; at < sent.size(); at += 255) {
    std::string part = sent.substr(at, 255);
    MirrorWrite(Text(reinterpret_cast<const uint8_t*>(part.data()), static_cast<int>(part.size())));
  }
  EXPECT_EQ(ConsoleRowText(1).substr(0, 4), "FAME");
  EXPECT_EQ(ConsoleRowText(4), "       10  Ava" + std::string(66, ' '));
  EXPECT_EQ(ConsoleCellAt(12, 4).attr, 0x8E);
  EXPECT_EQ(ConsoleCellAt(8, 4).attr, 0x8E);
  EXPECT_EQ(ConsoleRowText(5), std::string(80, ' '));
  EXPECT_EQ(ConsoleScrolls(), 0u);
  EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, 9), "10\r\nAva\r\n");
  EXPECT_NE(SplitLines(dir.Read("Tazvik.Log")).at(0).find(", AVATAR, "), std::string::npos);
}

TEST(DropE2e, PlainAsciiCallerGetsANoticeOnly) {
  const std::string notice =
      "Tazvik needs a terminal that shows ANSI colours and cursor codes.\r\n"
      "Please choose ANSI in your settings and come back.\r\n";
  for (const auto& [name, content] : {std::pair<std::string, std::string>{"door.sys", DoorSys("600", "NG")},
                                      {"door32.sys", Door32("-1", "Wanda", "45", "0", "1")}}) {
    TempDir dir;
    MakeGameDir(dir, {"crash"});
    dir.Write(name, content);
    DoorProcess door(dir.path, {"%H", "-D", name});
    EXPECT_EQ(door.Wait(5000), 0) << name;
    door.Drain(50);
    EXPECT_EQ(door.received, notice) << name;
    std::vector<std::string> log = SplitLines(dir.Read("Tazvik.Log"));
    ASSERT_EQ(log.size(), 2u) << name;
    EXPECT_NE(log[0].find(", plain ASCII, "), std::string::npos) << log[0];
    EXPECT_NE(log[1].find(" end: plain-ASCII caller, exit code 0, score 0"), std::string::npos) << log[1];
  }
}

// DOOR.SYS gives seconds: three of them, so the real clock runs out in the
// middle of the level, after the 1-minute warning at the first step.
TEST(DropE2e, TimeRunsOutMidLevelAndTheScoreIsKept) {
  TempDir dir;
  MakeGameDir(dir, {"walled_off_food"});
  dir.Write("door.sys", DoorSys("3", "GR"));
  int64_t start = OsMonotonicMs();
  DoorProcess door(dir.path, {"%H", "-D", "door.sys"});
  door.Send(" 6");
  ASSERT_NE(door.WaitFor(Esc("[25;1H") + Esc("[0;33;40;1m") + "1 minute left for this call", 5000), std::string::npos);
  ASSERT_NE(door.WaitFor(HeadAt(6, 2), 5000), std::string::npos);
  size_t notice = door.WaitFor("Your time for this call is up.", 13000);
  ASSERT_NE(notice, std::string::npos);
  ASSERT_NE(door.WaitFor("Your score: 10, place 1 in the hall of fame.", 2000, notice), std::string::npos);
  EXPECT_EQ(door.Wait(10000), 0);
  EXPECT_GE(OsMonotonicMs() - start, 3000);
  EXPECT_EQ(door.received.find("GAMEOVER"), std::string::npos);
  EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, 20), "10\r\nDora Full Name\r\n");
  std::vector<std::string> log = SplitLines(dir.Read("Tazvik.Log"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find(" node 5 "), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(", time left 0:03, "), std::string::npos) << log[0];
  EXPECT_NE(log[1].find(" end: time used up, exit code 0, score 10"), std::string::npos) << log[1];
}

// What each BBS writes on lines 1 and 2, with the door entry its recipe
// gives: the command line's handle always wins. "1": the caller's
// connection is the door's standard input and output.
TEST(DropE2e, CommandLineHandleWinsOverWhatEachBbsWrites) {
  struct Case {
    const char* bbs;
    std::string comm, handle;
    std::vector<std::string> args;
    std::string kind;  // the connection as the log names it
  };
  const Case cases[] = {
      {"Synchronet standard I/O", "0", "-1", {"1", "-D", "door32.sys"}, "handle 1 (socket)"},
      {"Mystic", "2", "0", {"1", "-D", "door32.sys"}, "handle 1 (socket)"},
      {"ENiGMA", "2", "-1", {"1", "-D", "door32.sys"}, "handle 1 (socket)"},
      {"WWIV", "0", "3", {"%H", "-D", "door32.sys"}, "handle 3 (socket)"},
      {"Synchronet socket", "2", "3", {"%H", "-D", "door32.sys"}, "handle 3 (socket)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    MakeGameDir(dir, {"crash"});
    std::string file = Door32(c.handle, "Wanda", "45", "1", "1");
    file.replace(0, 1, c.comm);
    dir.Write("door32.sys", file);
    DoorProcess door({.args = c.args, .dir = dir.path, .beforeExec = [] {
                        dup2(kLaunchHandle, 0);
                        dup2(kLaunchHandle, 1);
                      }});
    ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos) << c.bbs;
    door.Send(" \x1bY");
    EXPECT_EQ(door.Wait(5000), 0) << c.bbs;
    std::vector<std::string> log = SplitLines(dir.Read("Tazvik.Log"));
    ASSERT_EQ(log.size(), 2u) << c.bbs;
    EXPECT_NE(log[0].find(c.kind), std::string::npos) << c.bbs << ": " << log[0];
    EXPECT_NE(log[1].find(" end: quit, exit code 0"), std::string::npos) << c.bbs << ": " << log[1];
  }
}

// Two nodes in one directory: one plays to the hall of fame, the other
// hangs up mid-level; each has its own start and end line.
TEST(DropE2e, LogLinesOfTwoDoorsAtOnce) {
  TempDir dir;
  MakeGameDir(dir, {"walled_off_food"});
  dir.Write("node1.sys", Door32("-1", "Ann", "45", "1", "1"));
  dir.Write("node2.sys", Door32("-1", "Bob", "45", "1", "2"));
  DoorProcess one(dir.path, {"%H", "-D", "node1.sys"});
  DoorProcess two(dir.path, {"%H", "-D", "node2.sys"});
  const std::string pid1 = std::to_string(one.pid), pid2 = std::to_string(two.pid);
  one.Send(" 6");
  two.Send(" 6");
  ASSERT_NE(two.WaitFor(HeadAt(6, 2), 10000), std::string::npos);
  ASSERT_NE(one.WaitFor(HeadAt(6, 2), 10000), std::string::npos);
  two.HangUp();
  one.Send("4");
  EXPECT_EQ(two.Wait(5000), 1);
  ASSERT_TRUE(ToNamePrompt(one));
  EXPECT_TRUE(NameToTheEnd(one, "\r"));

  std::vector<std::string> log = SplitLines(dir.Read("Tazvik.Log"));
  ASSERT_EQ(log.size(), 4u);
  std::regex start1(kStamp + " node 1 pid " + pid1 + R"( start: caller "Ann", handle 3 \(socket\), ANSI, time left 45:00, drop file node1.sys\r)");
  std::regex start2(kStamp + " node 2 pid " + pid2 + R"( start: caller "Bob", handle 3 \(socket\), ANSI, time left 45:00, drop file node2.sys\r)");
  std::regex end1(kStamp + " node 1 pid " + pid1 + R"( end: game over, exit code 0, score 10\r)");
  std::regex end2(kStamp + " node 2 pid " + pid2 + R"( end: hang-up, exit code 1, score 10\r)");
  int at[4] = {-1, -1, -1, -1};
  for (int i = 0; i < 4; i++) {
    if (std::regex_match(log[i], start1)) at[0] = i;
    if (std::regex_match(log[i], start2)) at[1] = i;
    if (std::regex_match(log[i], end1)) at[2] = i;
    if (std::regex_match(log[i], end2)) at[3] = i;
  }
  for (int i = 0; i < 4; i++) EXPECT_GE(at[i], 0) << "line kind " << i << " missing:\n" << dir.Read("Tazvik.Log");
  EXPECT_LT(at[0], at[2]);
  EXPECT_LT(at[1], at[3]);
}

}  // namespace
