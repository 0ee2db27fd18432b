// The sysop's log: the start line's fields, the end line for every way
// the door can end (each in a child process, since an end is an exit),
// and lines from several processes appended at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <regex>

#include "door/door.h"
#include "door/input.h"
#include "bbs/sysoplog.h"
#include "sys/os.h"
#include "sys/signals.h"
#include "sys/exit.h"
#include "tests/support/harness.h"

static const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";


static DropInfo SampleDrop() {
  DropInfo drop;
  snprintf(drop.path, sizeof drop.path, "/bbs/node3/door32.sys");
  drop.name = Text30("Wanda Caller");
  drop.secondsLeft = 2705;
  drop.node = 3;
  return drop;
}

TEST(SysopLog, StartLineNamesCallerConnectionTerminalTimeAndDropFile) {
  ResetAll();
  DropInfo drop = SampleDrop();
  char line[600];
  LogStartInfo info;
  info.drop = &drop;
  info.handle = 0;
  info.termMode = kDoorAvatar;
  LogFormatStart(info, line, sizeof line);
  EXPECT_TRUE(std::regex_match(std::string(line), std::regex(kStamp + " node 3 pid " + std::to_string(getpid()) +
                                                             R"( start: caller "Wanda Caller", handle 0 \(local\), )"
                                                             R"(AVATAR, time left 45:05, drop file /bbs/node3/door32.sys\r\n)")))
      << line;

  // Without a drop file: what is known. A control byte in a path stays on one line.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  info.drop = nullptr;
  info.handle = static_cast<int16_t>(fds[0]);
  info.termMode = kDoorAnsi;
  LogFormatStart(info, line, sizeof line);
  EXPECT_TRUE(std::regex_match(std::string(line),
                               std::regex(kStamp + " node - pid \\d+ start: no caller name, handle " +
                                          std::to_string(fds[0]) + R"( \(socket\), ANSI, no time limit, no drop file\r\n)")))
      << line;
  close(fds[0]);
  close(fds[1]);
  snprintf(drop.path, sizeof drop.path, "/bbs/a\nb");
  drop.secondsLeft = 0;
  info.drop = &drop;
  info.termMode = kDoorPlain;
  LogFormatStart(info, line, sizeof line);
  EXPECT_NE(std::string(line).find("plain ASCII, no time limit, drop file /bbs/a?b\r\n"), std::string::npos) << line;
}

// The door's ways out, each run in a child whose directory holds the log.
enum Way { kGameOver, kQuit, kDemo, kTimeUp, kNoLevel, kNoAnsi, kHangUp, kKeyTimeout, kFatal, kSigHup, kSigTerm, kPlain };

[[noreturn]] static void EndBy(Way way) {
  int fds[2];
  switch (way) {
    case kGameOver: DoorEnd(kDoorEndGameOver, 0);
    case kQuit: DoorEnd(kDoorEndQuit, 0);
    case kDemo: DoorEnd(kDoorEndDemo, 0);
    case kTimeUp: DoorEnd(kDoorEndTimeUp, 0);
    case kNoLevel: DoorEnd(kDoorEndNoLevel, 0);
    case kNoAnsi: DoorEnd(kDoorEndNoAnsi, 0);
    case kHangUp:  // the reader saw the end of the caller's input
      socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
      DoorConnect(static_cast<uint16_t>(fds[0]));
      DoorQueueKey(-1);
      DoorEndIfCallerGone();
      break;
    case kKeyTimeout:
      DoorSetKeyTimeout(10);
      DoorReadKey();
      break;
    case kFatal: RtFatal(kRtErrorBadNumber);
    case kSigHup:
    case kSigTerm:
      OsInstallSignals(1);
      raise(way == kSigHup ? SIGHUP : SIGTERM);
      OsSleep(1000);  // the signal ends the program from the next wait
      break;
    case kPlain: RtExit(0);
  }
  _exit(99);  // the way out did not end the program
}

// A line of its own between start and end (a bulletin not written), or
// before any start (a drop file the door cannot use): the node and pid as
// far as they are known, the text with control bytes shown as "?".
TEST(SysopLog, NoteLineBeforeAndAfterTheStart) {
  ResetAll();
  LogForgetForTest();
  char line[600];
  const std::string pid = std::to_string(getpid());
  LogFormatNote("not started: Drop file d line 9: \"4\x01\" is not a number", line, static_cast<int>(sizeof line));
  EXPECT_TRUE(std::regex_match(line, std::regex(kStamp + " node - pid " + pid +
                                                    R"( not started: Drop file d line 9: "4\?" is not a number\r\n)")))
      << line;
  DropInfo drop = SampleDrop();
  LogStartInfo info;
  info.drop = &drop;
  LogFormatStart(info, line, static_cast<int>(sizeof line));
  LogFormatNote("bulletin Tazvik-fame.txt not written: Permission denied", line, static_cast<int>(sizeof line));
  EXPECT_TRUE(std::regex_match(
      line, std::regex(kStamp + " node 3 pid " + pid + R"( bulletin Tazvik-fame.txt not written: Permission denied\r\n)")))
      << line;
}

// The door's lines are at most 600 bytes with their CR LF: a longer note
// is cut, and still ends its line.
TEST(SysopLog, ALongNoteIsCutToTheLineOfSixHundredBytes) {
  ResetAll();
  LogForgetForTest();
  TempDir dir;
  ChangeDir cd(dir.path);
  LogNote((std::string(700, 'n') + "\x1b").c_str());
  const std::string log = dir.Read("Tazvik.Log");
  const std::string who = " node - pid " + std::to_string(getpid()) + " ";
  ASSERT_EQ(log.size(), 599u) << log;
  EXPECT_TRUE(std::regex_match(log.substr(0, 19), std::regex(kStamp)));
  EXPECT_EQ(log.substr(19), who + std::string(597 - 19 - who.size(), 'n') + "\r\n");
}

TEST(SysopLog, EndLineForEveryWayOut) {
  struct Case {
    Way way;
    const char* why;
    int code;
  };
  const Case cases[] = {
      {kGameOver, "game over", 0},       {kQuit, "quit", 0},
      {kDemo, "demonstration", 0},       {kTimeUp, "time used up", 0},
      {kNoLevel, "no level file", 0},    {kNoAnsi, "plain-ASCII caller", 0},
      {kHangUp, "hang-up", 1},           {kKeyTimeout, "key time-out", 1},
      {kFatal, "fatal error 106 \\(a malformed number in a file\\)", 106},  {kSigHup, "hang-up", 1},
      {kSigTerm, "terminated", 1},       {kPlain, "ended", 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(out[1], 1);  // the fatal end's report
      if (chdir(dir.path.c_str()) != 0) _exit(98);
      ResetAll();
      DropInfo drop = SampleDrop();
      LogStartInfo info;
      info.drop = &drop;
      LogStart(info);
      EndBy(c.way);
    }
    close(out[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    ASSERT_TRUE(WIFEXITED(status)) << c.why;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.why;
    std::vector<std::string> lines = SplitLines(dir.Read("Tazvik.Log"));
    ASSERT_EQ(lines.size(), 2u) << c.why;
    std::string who = " node 3 pid " + std::to_string(pid) + " ";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(kStamp + who + "start: .*\r"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(kStamp + who + "end: " + c.why + ", exit code " +
                                                      std::to_string(c.code) + ", score 0\r")))
        << lines[1];
  }
}

// Every line is one write with O_APPEND: four processes writing at once
// leave whole lines only.
TEST(SysopLog, LinesFromSeveralProcessesNeverMix) {
  TempDir dir;
  ChangeDir cd(dir.path);
  constexpr int kProcesses = 4;
  constexpr int kLines = 400;
  std::vector<pid_t> pids;
  for (int n = 1; n <= kProcesses; n++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ResetAll();
      DropInfo drop = SampleDrop();
      drop.node = n;
      LogStartInfo info;
      info.drop = &drop;
      char line[600];
      LogFormatStart(info, line, sizeof line);  // fixes node and pid
      for (int i = 0; i < kLines; i++) LogEnd();
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  std::vector<std::string> lines = SplitLines(dir.Read("Tazvik.Log"));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kProcesses * kLines));
  int perNode[kProcesses + 1] = {};
  std::regex whole(kStamp + R"( node (\d) pid \d+ end: ended, exit code 0, score 0\r)");
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
    perNode[std::stoi(m[1].str())]++;
  }
  for (int n = 1; n <= kProcesses; n++) EXPECT_EQ(perNode[n], kLines) << "node " << n;
}

// 0 when OsLocalStamp agrees with the C library's local time.
static int CompareStamp() {
  for (int attempt = 0; attempt < 3; attempt++) {
    // The precise clock, as the stamp reads it: time() may lag a tick.
    char ours[20];
    timespec before{}, after{};
    clock_gettime(CLOCK_REALTIME, &before);
    OsLocalStamp(ours);
    clock_gettime(CLOCK_REALTIME, &after);
    if (after.tv_sec != before.tv_sec) continue;  // a second boundary in between
    tm local{};
    localtime_r(&before.tv_sec, &local);
    char expected[32];
    strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
    return strcmp(ours, expected) == 0 ? 0 : 1;
  }
  return 2;
}

// In a child per zone: the stamp learns the zone's offset once.
TEST(SysopLog, StampIsTheLocalTime) {
  for (const char* zone : {"UTC0", "<+0530>-5:30", "<-0330>3:30"}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("TZ", zone, 1);
      tzset();
      _exit(CompareStamp());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << zone;
    EXPECT_EQ(WEXITSTATUS(status), 0) << zone;
  }
}
