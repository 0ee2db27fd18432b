// The program's end: exit procedures run once, the fatal report, and
// heap exhaustion as error 203.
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

#include "sys/exit.h"
#include "tests/support/harness.h"

// ---------------------------------------------------------------- program end

static std::string gOrderFile;
static void AppendMark(char c) {
  int fd = open(gOrderFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, &c, 1);
  (void)ignored;
  close(fd);
}
static void MarkA() { AppendMark('A'); }
static void MarkB() { AppendMark('B'); }
static void MarkC() { AppendMark('C'); }
// Reports while the exit procedures run, before the fatal report.
static void MarkStdout() {
  ssize_t ignored = write(1, "proc\r\n", 6);
  (void)ignored;
}

// A procedure taken out again (the name prompt's, once it is answered)
// does not run; the others keep their order.
TEST(RtProgramEnd, ARemovedExitProcDoesNotRun) {
  TempDir dir;
  gOrderFile = dir.path + "/order";
  std::string out;
  int code = RunInChild(
      [] {
        RtAddExitProc(MarkA);
        RtAddExitProc(MarkB);
        RtAddExitProc(MarkC);
        RtRemoveExitProc(MarkB);
        RtRemoveExitProc(MarkB);
        RtExit(3);
      },
      out);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(dir.Read("order"), "CA");
}

TEST(RtProgramEnd, FatalRunsExitProcsThenReports) {
  TempDir dir;
  gOrderFile = dir.path + "/order";
  std::string out;
  int code = RunInChild(
      [] {
        RtAddExitProc(MarkA);
        RtAddExitProc(MarkStdout);
        RtAddExitProc(MarkB);
        RtAddExitProc(MarkC);
        RtFatal(kRtErrorBadNumber);
      },
      out);
  EXPECT_EQ(code, 106);
  EXPECT_EQ(out, "proc\r\nRuntime error 106\r\n");
  EXPECT_EQ(dir.Read("order"), "CBA");
}

TEST(RtProgramEnd, ExitRunsExitProcsOnceWithoutReport) {
  TempDir dir;
  gOrderFile = dir.path + "/order";
  std::string out;
  int code = RunInChild(
      [] {
        RtAddExitProc(MarkA);
        RtAddExitProc(MarkB);
        if (RtExiting()) _exit(90);
        RtExit(3);
      },
      out);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(out, "");
  EXPECT_EQ(dir.Read("order"), "BA");
}

#ifndef TAZVIK_SANITIZED
TEST(RtProgramEnd, HeapExhaustionIsError203) {
  std::string out;
  int code = RunInChild(
      [] {
        RtInstallNewHandler();
        // An explicit call: a new-expression may be optimised away.
        volatile size_t huge = size_t{1} << 50;
        void* p = ::operator new(huge);
        _exit(p != nullptr ? 1 : 2);
      },
      out);
  EXPECT_EQ(code, 203);
  EXPECT_EQ(out, "Runtime error 203\r\n");
}
#endif
