// Key queue, time-out, trace entries and the line editor, in one thread:
// keys are fed with DoorQueueKey exactly as the reader thread hands them over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "door/door.h"
#include "door/input.h"
#include "door/line.h"
#include "sys/exit.h"
#include "sys/os.h"
#include "tests/support/harness.h"

static void Feed(const std::string& keys) {
  for (unsigned char c : keys) DoorQueueKey(c);
}

static std::string ReadKeys(int count) {
  std::string out;
  for (int i = 0; i < count; i++) out += static_cast<char>(DoorReadKey());
  return out;
}

static Text TextOf(const std::string& s) {
  return Text(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()));
}

static std::string StringOf(const Text& t) { return std::string(reinterpret_cast<const char*>(t.ch), t.len); }

// A child that hangs instead of ending fails by SIGALRM, not by a stuck run.
static void LimitChild() { alarm(20); }

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  // The trace goes to a fresh file; Trace() closes it and reads it back.
  void StartTrace() { DoorTraceForTest((dir.path + "/Kestrap.Tra").c_str()); }
  std::string Trace() {
    DoorExitHook();
    return dir.Read("Kestrap.Tra");
  }
  TempDir dir;
};

// ---------------------------------------------------------------- the queue

TEST_F(InputTest, KeysComeOutOldestFirst) {
  Feed("abc");
  EXPECT_EQ(DoorKeysWaiting(), 3);
  EXPECT_EQ(ReadKeys(2), "ab");
  Feed("d");
  EXPECT_EQ(DoorKeysWaiting(), 2);
  EXPECT_EQ(ReadKeys(2), "cd");
  EXPECT_EQ(DoorKeysWaiting(), 0);
}

TEST_F(InputTest, QueueHoldsAtMost255Keys) {
  std::string typed;
  for (int i = 0; i < 300; i++) typed += static_cast<char>('A' + i % 26);
  Feed(typed);
  EXPECT_EQ(DoorKeysWaiting(), kDoorQueueSize);
  EXPECT_EQ(ReadKeys(kDoorQueueSize), typed.substr(0, kDoorQueueSize));
  EXPECT_EQ(DoorKeysWaiting(), 0);
}

TEST_F(InputTest, StuffedKeysAreCutAtAFullQueue) {
  struct Case {
    int queued;        // typed keys already waiting
    std::string text;  // stuffed
    std::string kept;  // what of the text is queued
  };
  std::string long255(255, 'z');
  const Case cases[] = {
      {250, "abcdefgh", "abcde"}, {254, "xy", "x"}, {255, "xy", ""},
      {0, "hello", "hello"},      {0, "", ""},      {0, long255, long255},
      {100, long255, long255.substr(0, 155)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("queued " + std::to_string(c.queued) + " text of " + std::to_string(c.text.size()));
    ResetAll();
    Feed(std::string(static_cast<size_t>(c.queued), '.'));
    DoorStuffKeys(TextOf(c.text));
    EXPECT_EQ(DoorKeysWaiting(), c.queued + static_cast<int>(c.kept.size()));
    EXPECT_EQ(ReadKeys(c.queued), std::string(static_cast<size_t>(c.queued), '.'));
    EXPECT_EQ(ReadKeys(static_cast<int>(c.kept.size())), c.kept);
  }
}

TEST_F(InputTest, StuffedAndTypedKeysShareOneOrder) {
  Feed("12");
  DoorStuffKeys(Text("ab"));
  Feed("3");
  EXPECT_EQ(ReadKeys(5), "12ab3");
}

// ---------------------------------------------------------------- trace and extended keys

TEST_F(InputTest, TraceOfTheKeysHandedOut) {
  StartTrace();
  Feed(std::string("a\r \x1b\0H", 6));
  EXPECT_EQ(DoorReadKey(), 'a');
  EXPECT_EQ(DoorReadKey(), 13);
  EXPECT_EQ(DoorReadKey(), 32);
  EXPECT_EQ(DoorReadKey(), 27);
  EXPECT_EQ(DoorReadKeyExt(), 18432);
  EXPECT_EQ(Trace(), "a<13><32><27><0>H");
}

TEST_F(InputTest, TraceEntryBoundaries) {
  struct Case {
    uint8_t key;
    std::string entry;
  };
  const Case cases[] = {{0, "<0>"},   {1, "<1>"},   {9, "<9>"},   {10, "<10>"},   {31, "<31>"},
                        {32, "<32>"}, {33, "!"},    {126, "~"},   {127, "\x7f"},  {128, "\x80"},
                        {255, "\xff"}};
  StartTrace();
  std::string expected;
  for (const Case& c : cases) {
    DoorQueueKey(c.key);
    EXPECT_EQ(DoorReadKey(), c.key);
    expected += c.entry;
  }
  EXPECT_EQ(Trace(), expected);
}

TEST_F(InputTest, UntakenKeysLeaveNoTrace) {
  StartTrace();
  Feed("xyz");
  EXPECT_EQ(DoorReadKey(), 'x');
  EXPECT_EQ(DoorKeysWaiting(), 2);
  EXPECT_EQ(Trace(), "x");
}

TEST_F(InputTest, ExtendedKeys) {
  struct Case {
    std::string keys;
    uint16_t code;
    std::string trace;
  };
  const Case cases[] = {
      {std::string("\0H", 2), 18432, "<0>H"},
      {std::string("\0P", 2), 20480, "<0>P"},
      {std::string("\0\0", 2), 0, "<0><0>"},
      {std::string("\0\x85", 2), 0x8500, std::string("<0>\x85")},
      {"a", 'a', "a"},
      {"\x1b", 27, "<27>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    ResetAll();
    StartTrace();
    Feed(c.keys);
    EXPECT_EQ(DoorReadKeyExt(), c.code);
    EXPECT_EQ(DoorKeysWaiting(), 0);
    EXPECT_EQ(Trace(), c.trace);
  }
}

// The game's key: 0 and a scan code are one key where extended keys can
// come (the local keyboard, a caller with VT keys); from any other caller
// a 0 is a key of its own and the byte after it the next key.
TEST_F(InputTest, KeyCodeTakesExtendedKeysWhereTheyCanCome) {
  DoorLine vt;
  vt.vtKeys = true;
  const struct {
    const char* what;
    uint16_t handle;
    DoorLine line;
    uint16_t first, second;
  } cases[] = {
      {"local keyboard", 0, DoorLine{}, 72 * 256, 'x'},
      {"caller with VT keys", 5, vt, 72 * 256, 'x'},
      {"caller without", 5, DoorLine{}, 0, 'H'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAll();
    DoorConnect(c.handle, c.line);
    Feed(std::string("\0Hx", 3));
    EXPECT_EQ(DoorReadKeyCode(), c.first);
    EXPECT_EQ(DoorReadKeyCode(), c.second);
  }
  ResetAll();
}

// A sysop may watch the trace during a call: what a wait finds is on
// disk before the wait, and what the play loop took at most a second
// later, at its next look at the queue.
TEST_F(InputTest, TheTraceOnDiskKeepsUpWithTheGame) {
  ManualClock clock;
  StartTrace();
  DoorSetKeyTimeout(100, true);
  Feed("ab");
  EXPECT_EQ(ReadKeys(2), "ab");
  EXPECT_EQ(DoorReadKey(), 27);  // waits with nothing queued
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "ab");
  DoorSetAbort(false);
  Feed("cd");
  EXPECT_EQ(DoorReadKey(), 'c');
  OsClockAdvance(999);
  DoorTraceKeepUp();  // the play loop's step, just inside the second
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "ab");
  OsClockAdvance(1);
  DoorTraceKeepUp();
  EXPECT_EQ(DoorKeysWaiting(), 1);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "ab<27>c");
  EXPECT_EQ(Trace(), "ab<27>c");
}

// ---------------------------------------------------------------- time-out

TEST_F(InputTest, TimeOutWithoutHaltAborts) {
  StartTrace();
  DoorSetKeyTimeout(100, true);
  Feed("x");
  EXPECT_EQ(DoorReadKey(), 'x');
  EXPECT_FALSE(DoorAborted());
  EXPECT_EQ(DoorReadKey(), 27);
  EXPECT_TRUE(DoorAborted());
  // From now on ESC at once: the queue is not touched and nothing traced.
  Feed("y");
  EXPECT_EQ(DoorReadKey(), 27);
  EXPECT_EQ(DoorReadKey(), 27);
  EXPECT_EQ(DoorKeysWaiting(), 1);
  EXPECT_EQ(Trace(), "x<27>");
}

TEST_F(InputTest, AbortFlagAnswersEscWithoutWaiting) {
  StartTrace();
  DoorSetAbort(true);  // the quit prompt's yes; the default two-minute wait must not start
  EXPECT_EQ(DoorReadKey(), 27);
  EXPECT_EQ(DoorReadKeyExt(), 27);
  EXPECT_EQ(Trace(), "");
}

static void TimeOutWithHalt(const std::string& tracePath) {
  LimitChild();
  DoorTraceForTest(tracePath.c_str());
  RtAddExitProc(DoorExitHook);
  DoorSetKeyTimeout(150);
  Feed("o\rk");
  ReadKeys(3);
  DoorReadKey();
  _exit(50);  // not reached when the time-out ends the program
}

TEST_F(InputTest, TimeOutWithHaltEndsWithCode1) {
  EXPECT_EXIT(TimeOutWithHalt(dir.path + "/Kestrap.Tra"), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "o<13>k");
}

// ---------------------------------------------------------------- caller gone

enum GoneProbe { kProbeReadKey, kProbePlayLoop, kProbeWrite, kProbeReadLine };

// The caller hangs up with keys still queued: the prompts hand them out
// first (a name typed ahead is kept), then the probe ends the program at
// once (well before the key time-out). The play loop's poll ends it at
// once, queued keys or not: there is nothing left to play for.
static void HangUpThenProbe(const std::string& tracePath, GoneProbe probe) {
  LimitChild();
  Wire wire;  // remote mode: DoorWrite checks the carrier too
  DoorTraceForTest(tracePath.c_str());
  RtAddExitProc(DoorExitHook);
  Feed("hi");
  DoorQueueKey(-1);
  if (probe == kProbePlayLoop) {
    DoorEndIfCallerGone();
    _exit(50);
  }
  DoorWrite(Text("still here"));
  if (ReadKeys(2) != "hi") _exit(52);
  Text line;
  switch (probe) {
    case kProbeReadKey:
      DoorReadKey();
      break;
    case kProbePlayLoop:
      DoorEndIfCallerGone();
      break;
    case kProbeWrite:
      DoorWrite(Text("gone"));
      break;
    case kProbeReadLine:
      DoorReadLine(line, 30);
      break;
  }
  _exit(53);
}

TEST_F(InputTest, CallerGoneEndsWithCode1) {
  const GoneProbe probes[] = {kProbeReadKey, kProbePlayLoop, kProbeWrite, kProbeReadLine};
  for (GoneProbe probe : probes) {
    SCOPED_TRACE("probe " + std::to_string(probe));
    EXPECT_EXIT(HangUpThenProbe(dir.path + "/Kestrap.Tra", probe), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(dir.Read("Kestrap.Tra"), probe == kProbePlayLoop ? "" : "hi");
  }
}

// Local mode has no connection to lose: output goes on, and only the key
// side notices that the local input has ended.
static void LocalInputEndedThenProbe(bool readKey) {
  LimitChild();
  DoorQueueKey(-1);
  DoorWrite(Text("local"));
  if (readKey) DoorReadKey();
  _exit(54);
}

TEST_F(InputTest, LocalInputEndedEndsOnlyOnTheKeySide) {
  ASSERT_TRUE(DoorIsLocal());
  EXPECT_EXIT(LocalInputEndedThenProbe(false), ::testing::ExitedWithCode(54), "");
  EXPECT_EXIT(LocalInputEndedThenProbe(true), ::testing::ExitedWithCode(1), "");
}

// ---------------------------------------------------------------- line editor

struct LineCase {
  const char* name;
  std::string start;
  int max;
  std::string keys;
  std::string result;
  std::string echo;
  int left;  // keys still queued afterwards
  bool vtKeys = false;   // the caller's line sends extended keys
  bool offered = false;  // the start text is offered, not typed
};

TEST_F(InputTest, ReadLineEditing) {
  const LineCase cases[] = {
      {"edit then CR", "AB", 30, "C\b\bD\r", "AD", "ABC\b \b\b \bD", 0},
      {"edit then ESC", "AB", 30, "C\b\bD\x1b", "AB", "ABC\b \b\b \bD", 0},
      {"stops at the ending key", "", 30, "ok\rmore", "ok", "ok", 4},
      {"max length", "", 3, "abcde\r", "abc", "abc", 0},
      {"max length then BS", "", 3, "abcd\bxy\r", "abx", "abc\b \bx", 0},
      {"start already at max", "XYZ", 3, "q\r", "XYZ", "XYZ", 0},
      {"BS on empty", "", 30, "\b\bx\r", "x", "x", 0},
      {"BS into the start text", "AB", 30, "\b\b\b\r", "", "AB\b \b\b \b", 0},
      {"DEL is a character", "", 30, "a\x7f\r", "a\x7f", "a\x7f", 0},
      {"high bytes are characters", "", 30, "\xe1\xff\r", "\xe1\xff", "\xe1\xff", 0},
      {"arrows ignored", "", 30, std::string("a\0H\0Kb\0M\0P\r", 11), "ab", "ab", 0, true},
      {"extended CR and ESC do not end", "", 30, std::string("a\0\r\0\x1b" "b\r", 7), "ab", "ab", 0, true},
      {"a caller's NUL is a key of its own", "", 30, std::string("a\0bc\r", 5), "abc", "abc", 0},
      {"offered: a first letter replaces it", "Bob", 30, "Al\r", "Al", "Bob\b \b\b \b\b \bAl", 0, false, true},
      {"offered: BS first edits it", "Bob", 30, "\bx\r", "Box", "Bob\b \bx", 0, false, true},
      {"offered: Enter keeps it", "Bob", 30, "\r", "Bob", "Bob", 0, false, true},
      {"offered: ESC gives it back", "Bob", 30, "Al\x1b", "Bob", "Bob\b \b\b \b\b \bAl", 0, false, true},
      {"offered: replaced at full length", "XYZ", 3, "q\r", "q", "XYZ\b \b\b \b\b \bq", 0, false, true},
      {"offered: an arrow leaves it offered", "Bo", 30, std::string("\0Kx\r", 4), "x", "Bo\b \b\b \bx", 0, true, true},
      {"controls ignored", "", 30, "a\x01\t\n\x7" "b\r", "ab", "ab", 0},
      {"blank typed", "", 30, "a b\r", "a b", "a b", 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    Wire wire;
    DoorLine keys;
    keys.vtKeys = c.vtKeys;
    DoorConnect(DoorHandle(), keys);
    Feed(c.keys);
    Text line = TextOf(c.start);
    DoorReadLine(line, static_cast<int16_t>(c.max), c.offered);
    EXPECT_EQ(StringOf(line), c.result);
    EXPECT_EQ(wire.Take(), c.echo);
    EXPECT_EQ(DoorKeysWaiting(), c.left);
  }
}

TEST_F(InputTest, ReadLineEndsOnAbortWithTheTextRestored) {
  Wire wire;
  DoorSetKeyTimeout(100, true);
  Feed("C");
  Text line("AB");
  DoorReadLine(line, 30);
  EXPECT_TRUE(DoorAborted());
  EXPECT_EQ(StringOf(line), "AB");
  EXPECT_EQ(wire.Take(), "ABC");
  // Already aborted: the editor ends at its first key, queue untouched.
  Feed("D\r");
  DoorReadLine(line, 30);
  EXPECT_EQ(StringOf(line), "AB");
  EXPECT_EQ(wire.Take(), "AB");
  EXPECT_EQ(DoorKeysWaiting(), 2);
}

TEST_F(InputTest, ReadLineOfTheFullLength) {
  Wire wire;
  std::string typed;
  for (int i = 0; i < 260; i++) typed += static_cast<char>('a' + i % 26);
  DoorStuffKeys(TextOf(typed.substr(0, 254) + "\r"));
  Text line;
  DoorReadLine(line, 255);
  EXPECT_EQ(StringOf(line), typed.substr(0, 254));
  EXPECT_EQ(wire.Take(), typed.substr(0, 254));
}
