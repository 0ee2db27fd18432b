// The operator's terminal while a remote caller plays, on the real binary:
// the door's standard output is a pseudo-terminal that the test plays the
// operator's side of. The terminal may stop reading, be typed on, or be
// shared by several doors; none of it may reach the caller or hold the
// game, and every end gives the terminal back as it was.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "tests/support/e2e.h"

static const size_t npos = std::string::npos;


static bool Raw(const termios& t) {
  return (t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0;
}

static void ExpectModesAsBefore(const termios& before, const termios& after, const char* when) {
  EXPECT_EQ(after.c_lflag, before.c_lflag) << when;
  EXPECT_EQ(after.c_iflag, before.c_iflag) << when;
  EXPECT_EQ(after.c_oflag, before.c_oflag) << when;
}


// A run directory on the corridor level and the operator's terminal, its
// modes taken before any door starts.
class LocalView : public testing::Test {
 protected:
  void SetUp() override {
    MakeGameDir(dir, {"corridor"});
    before = op.Modes();
  }
  TempDir dir;
  OperatorTerminal op;
  termios before{};
};

// A terminal that takes nothing (full, then stopped with XOFF before the
// door started) does not stop the game, nor the door's end when the
// caller hangs up; once it reads again, the view catches up.
TEST_F(LocalView, TerminalThatTakesNothingNeverHoldsTheGame) {
  size_t junk = op.Fill();
  ASSERT_GT(junk, 0u);
  op.Type("\x13");
  DoorProcess door(DoorWithView(dir.path, op));
  door.Send(" 6");
  ASSERT_NE(door.WaitFor(HeadAt(5, 2), 10000), npos) << "the game stood still with its view";
  EXPECT_TRUE(Raw(op.Modes()));
  op.Type("\x13");  // and again, now that the door holds the terminal
  ASSERT_NE(door.WaitFor(HeadAt(7, 2), 10000), npos);

  // Reading again: the junk, then the view, up to the moving snake.
  op.Read(200);
  ASSERT_GE(op.seen.size(), junk);
  EXPECT_EQ(op.seen.find_first_not_of('x'), junk);
  size_t view = op.WaitFor(kViewEnter, 3000, junk);
  EXPECT_EQ(view, junk);
  EXPECT_NE(op.WaitFor("{}", 3000, view), npos) << "the view did not catch up";

  // Stopped for good this time, then the caller hangs up.
  op.Fill();
  door.HangUp();
  EXPECT_EQ(door.Wait(2000), 1);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6");
  ExpectModesAsBefore(before, op.Modes(), "after the end");
}

// What the operator types (words, a steering key, XOFF) is not echoed
// into the view, not handed to the game, does not stop the view, and is
// not left for the BBS to read after the door.
TEST_F(LocalView, OperatorKeysReachNeitherTheCallerNorTheView) {
  DoorProcess door(DoorWithView(dir.path, op));
  ASSERT_NE(op.WaitFor("OPENING", 5000), npos);
  EXPECT_TRUE(Raw(op.Modes()));
  door.Send(" 6");
  ASSERT_NE(door.WaitFor(HeadAt(5, 2), 10000), npos);
  op.Read(100);
  size_t mark = op.seen.size();
  op.Type("HELLO 8\r\x13");
  // The snake goes on to the right: an 8 taken would have turned it into the wall.
  ASSERT_NE(door.WaitFor(HeadAt(10, 2), 10000), npos);
  EXPECT_NE(op.WaitFor("{}", 3000, mark), npos) << "the view stopped after XOFF";
  door.Send("\x1b");
  ASSERT_NE(door.WaitFor(kQuitPrompt, 5000), npos);
  // The view catches up while the door waits for the answer; answered at
  // once on a busy machine, the prompt might never reach the view.
  EXPECT_NE(op.WaitFor("Do you really want", 5000, mark), npos);
  door.Send("Y");
  EXPECT_EQ(door.Wait(5000), 0);
  op.Read(100);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6<27>Y");
  EXPECT_EQ(door.received.find("HELLO"), npos);
  EXPECT_EQ(op.seen.find("HELLO"), npos);
  EXPECT_EQ(op.seen.find("Do you really want"), op.seen.rfind("Do you really want")) << "drawn once";
  EXPECT_NE(op.seen.find("Do you really want"), npos);
  ASSERT_GE(op.seen.size(), kViewLeave.size());
  EXPECT_EQ(op.seen.substr(op.seen.size() - kViewLeave.size()), kViewLeave);
  ExpectModesAsBefore(before, op.Modes(), "after the end");
  EXPECT_EQ(op.LeftToRead(), "");
}

// Two doors started from one terminal: the first draws, the second keeps
// its view in memory (and its hands off the terminal's modes) until the
// first ends, then takes over with a whole repaint.
TEST_F(LocalView, TwoDoorsOnOneTerminalDrawOneAtATime) {
  TempDir& first = dir;
  TempDir second;
  MakeGameDir(second, {"corridor"});
  std::string screen = second.Read("Tazvik.Ope");
  size_t at = screen.find("OPENING");
  ASSERT_NE(at, npos);
  second.Write("Tazvik.Ope", screen.replace(at, 7, "SECONDS"));

  DoorProcess one(DoorWithView(first.path, op));
  ASSERT_NE(op.WaitFor("OPENING", 5000), npos);
  DoorProcess two(DoorWithView(second.path, op));
  ASSERT_NE(two.WaitFor("SECONDS", 5000), npos);
  one.Send(" 6");
  ASSERT_NE(one.WaitFor(HeadAt(5, 2), 10000), npos);
  op.Read(300);
  EXPECT_EQ(op.seen.find("SECONDS"), npos) << "the second door drew over the first";
  EXPECT_EQ(op.seen.find(kViewEnter, 1), npos);

  one.HangUp();
  EXPECT_EQ(one.Wait(2000), 1);
  size_t left = op.WaitFor(kViewLeave, 2000);
  ASSERT_NE(left, npos);
  size_t again = op.WaitFor(kViewEnter, 3000, left);
  ASSERT_NE(again, npos) << "nobody took over";
  EXPECT_NE(op.WaitFor("SECONDS", 3000, again), npos);
  EXPECT_TRUE(Raw(op.Modes()));

  two.HangUp();
  EXPECT_EQ(two.Wait(2000), 1);
  op.Read(100);
  EXPECT_EQ(op.seen.substr(op.seen.size() - kViewLeave.size()), kViewLeave);
  ExpectModesAsBefore(before, op.Modes(), "after both");
}

// --no-local: the terminal is neither drawn on nor put into another mode.
TEST_F(LocalView, NoLocalLeavesTheTerminalAlone) {
  DoorProcess door(DoorWithView(dir.path, op, {"%H", "--no-local"}));
  door.Send(" 6");
  ASSERT_NE(door.WaitFor(HeadAt(5, 2), 10000), npos);
  ExpectModesAsBefore(before, op.Modes(), "during the game");
  door.HangUp();
  EXPECT_EQ(door.Wait(2000), 1);
  op.Read(100);
  EXPECT_EQ(op.seen, "");
}
