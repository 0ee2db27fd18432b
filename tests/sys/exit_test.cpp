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

// How the program ends with exit procedures registered: each runs once,
// the last registered first; a procedure taken out again (the name
// prompt's, once it is answered) does not run; only a fatal end reports,
// after the procedures.
TEST(RtProgramEnd, ExitProcsRunOnceInReverseThenTheReport) {
  struct Case {
    const char* name;
    void (*body)();
    int code;
    const char* out;
    const char* order;
  };
  const Case cases[] = {
      {"a removed procedure does not run",
       [] {
         RtAddExitProc(MarkA);
         RtAddExitProc(MarkB);
         RtAddExitProc(MarkC);
         RtRemoveExitProc(MarkB);
         RtRemoveExitProc(MarkB);
         RtExit(3);
       },
       3, "", "CA"},
      {"a fatal end runs them, then reports",
       [] {
         RtAddExitProc(MarkA);
         RtAddExitProc(MarkStdout);
         RtAddExitProc(MarkB);
         RtAddExitProc(MarkC);
         RtFatal(kRtErrorBadNumber);
       },
       106, "proc\r\nRuntime error 106\r\n", "CBA"},
      {"an exit runs them once, without a report",
       [] {
         RtAddExitProc(MarkA);
         RtAddExitProc(MarkB);
         if (RtExiting()) _exit(90);
         RtExit(3);
       },
       3, "", "BA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    gOrderFile = dir.path + "/order";
    std::string out;
    EXPECT_EQ(RunInChild(c.body, out), c.code);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(dir.Read("order"), c.order);
  }
}

// The exit procedures read the reason of a fatal end; standard error
// gets it after the report, named by the program.
static void ReasonToOrder() {
  for (const char* c = RtEndReason(); *c; c++) AppendMark(*c);
}
static void ReasonSetUp() {
  RtAddExitProc(ReasonToOrder);
  int fd = open((gOrderFile + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || dup2(fd, 2) < 0) _exit(91);
}

TEST(RtProgramEnd, FatalEndGivesItsReason) {
  struct Case {
    void (*body)();
    int code;
    const char* reason;
  };
  const Case cases[] = {
      {[] {
         ReasonSetUp();
         RtFatalOn(EACCES, "create", "Kestrap.Tra");
       },
       EACCES, "cannot create Kestrap.Tra: Permission denied"},
      {[] {
         ReasonSetUp();
         RtFatal(ENOSPC);
       },
       ENOSPC, "No space left on device"},
      {[] {
         ReasonSetUp();
         RtFatal(kRtErrorBadNumber);
       },
       kRtErrorBadNumber, "a malformed number in a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    gOrderFile = dir.path + "/order";
    std::string out;
    EXPECT_EQ(RunInChild(c.body, out), c.code);
    EXPECT_EQ(out, "Runtime error " + std::to_string(c.code) + "\r\n");
    EXPECT_EQ(dir.Read("order"), c.reason);
    EXPECT_EQ(dir.Read("order.err"), std::string(program_invocation_short_name) + ": runtime error " +
                                         std::to_string(c.code) + ": " + c.reason + "\n");
  }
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
