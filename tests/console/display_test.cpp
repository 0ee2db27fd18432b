// The console shown on a terminal: what a terminal makes of the drawn
// bytes must be the model, repaints send only what changed, and a
// terminal too small gets a notice instead of a broken picture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "sys/signals.h"
#include "sys/exit.h"
#include "tests/support/harness.h"
#include "text/codes.h"

// A Capture attached as the local terminal; Take() returns what was drawn.
struct Terminal {
  Capture capture;
  explicit Terminal(int columns = 80, int rows = 25) { ConsoleAttachTerminal(capture.door, columns, rows); }
  std::string Take() { return capture.Take(); }
};

static void Write(const std::string& bytes) {
  ConsoleWrite(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Glyphs whose control byte a terminal acts on even with --ctrl-glyphs;
// their UTF-8 form is checked on its own.
static bool KeptControl(int b) {
  return b == kBel || b == kBs || b == kTab || b == kLf || b == kFf || b == kCr || b == kEsc;
}

// The drawn UTF-8 back to code page 437 bytes, the tool's input.
static std::string ForAnsiScreen(const std::string& drawn) {
  std::map<std::string, char> back;
  for (int b = 1; b < 256; b++) {
    std::string glyph = Cp437ToUtf8(static_cast<uint8_t>(b));
    if (glyph.size() > 1 && !back.count(glyph)) back[glyph] = static_cast<char>(b);
  }
  std::string out;
  for (const std::string& glyph : Utf8Glyphs(drawn)) {
    if (glyph.size() == 1) {
      out += glyph;
      continue;
    }
    auto it = back.find(glyph);
    if (it == back.end()) {
      ADD_FAILURE() << "not a glyph of the table after " << out.size() << " characters";
      return out;
    }
    out += it->second;
  }
  return out;
}

static std::string Render(const std::string& drawn, int columns, int rows, const std::string& extra = "") {
  return AnsiScreen(ForAnsiScreen(drawn), "--attrs --ctrl-glyphs --cols " + std::to_string(columns) + " --rows " +
                                              std::to_string(rows) + " " + extra);
}

struct Screen {
  std::vector<std::vector<std::string>> text;  // [row][column] glyph
  std::vector<std::string> attrs;              // [row] hex pairs
  std::string cursor;
};

static Screen Parse(const std::string& dump, int rows) {
  Screen s;
  std::vector<std::string> lines = SplitLines(dump);
  if (lines.size() != static_cast<size_t>(2 * rows + 1)) return s;
  for (int y = 0; y < rows; y++) {
    s.text.push_back(Utf8Glyphs(lines[y]));
    s.attrs.push_back(lines[rows + y]);
  }
  s.cursor = lines[2 * rows];
  return s;
}

// Where the terminal's screen differs from the model (blanks compare on
// their background only); empty when they agree.
static std::string Differences(const std::string& rendered, int columns = 80, int rows = 25) {
  if (rendered.empty()) return "ansi-screen gave nothing";
  Screen t = Parse(rendered, rows);
  Screen m = Parse(ConsoleDump(true), kConsoleRows);
  if (t.text.size() != static_cast<size_t>(rows)) return "ansi-screen output not understood:\n" + rendered;
  std::string diffs;
  int count = 0;
  auto note = [&](int x, int y, const std::string& what) {
    if (count++ < 10) diffs += "column " + std::to_string(x + 1) + " row " + std::to_string(y + 1) + ": " + what + "\n";
  };
  for (int y = 0; y < rows; y++) {
    for (int x = 0; x < columns; x++) {
      const std::string& glyph = t.text[y][x];
      std::string attr = t.attrs[y].substr(2 * x, 2);
      if (x >= kConsoleColumns || y >= kConsoleRows) {
        if (glyph != " ") note(x, y, "outside the window: " + glyph);
        continue;
      }
      const std::string& want = m.text[y][x];
      std::string wantAttr = m.attrs[y].substr(2 * x, 2);
      if (glyph != want) note(x, y, "glyph " + glyph + " instead of " + want);
      bool same = want == " " ? attr[0] != '?' && ((std::stoi(attr, nullptr, 16) ^ std::stoi(wantAttr, nullptr, 16)) & 0x70) == 0
                              : attr == wantAttr;
      if (!same) note(x, y, "attribute " + attr + " instead of " + wantAttr);
    }
  }
  if (t.cursor != m.cursor) diffs += t.cursor + " instead of " + m.cursor + "\n";
  if (count > 10) diffs += std::to_string(count - 10) + " more\n";
  return diffs;
}

// Every attribute once, with glyphs from the whole table, blanks of every
// kind, the last column, a cleared line end and blanks differing in
// foreground only.
static void DrawScene() {
  int g = 0;
  for (int a = 0; a < 256; a++) {
    ConsoleSetAttr(static_cast<uint8_t>(a));
    ConsoleGoto(1 + (a % 16) * 5, 1 + a / 16);
    std::string glyphs;
    while (glyphs.size() < 4) {
      g = (g + 1) % 256;
      if (!KeptControl(g)) glyphs += static_cast<char>(g);
    }
    Write(glyphs);
  }
  ConsoleGoto(1, 18);
  for (int x = 1; x <= 80; x++) {
    ConsoleSetAttr(static_cast<uint8_t>(x * 7));
    Write(std::string(1, static_cast<char>('A' + x % 26)));
  }
  ConsoleSetAttr(0x40);
  ConsoleGoto(30, 20);
  ConsoleClearEol();
  for (int x = 1; x <= 40; x++) {
    ConsoleGoto(x, 22);
    ConsoleSetAttr(static_cast<uint8_t>(0x60 | (x % 16)));
    Write(x % 3 ? " " : std::string(1, '\0'));
  }
  ConsoleSetAttr(0x0B);
  ConsoleGoto(1, 25);
  Write(std::string(79, '\xcd'));
  ConsoleGoto(33, 12);
}

// The scene drawn and presented on the terminal; what was sent for it.
static std::string ShowScene(Terminal& term) {
  DrawScene();
  ConsolePresent();
  return term.Take();
}

TEST(ConsoleDisplay, WhatTheTerminalShowsIsTheModel) {
  ASSERT_TRUE(AnsiScreenAvailable()) << "needs: npm install -g @xterm/headless@6.0.0";
  ResetAll();
  Terminal term;
  std::string drawn = ShowScene(term);
  EXPECT_EQ(ConsoleBytesDrawn(), drawn.size());
  // Autowrap is off while drawing, so either wrap convention gives the same.
  EXPECT_EQ(Differences(Render(drawn, 80, 25)), "");
  EXPECT_EQ(Differences(Render(drawn, 80, 25, "--wrap immediate")), "");
}

TEST(ConsoleDisplay, ALargerTerminalShowsTheWindowTopLeft) {
  ASSERT_TRUE(AnsiScreenAvailable());
  ResetAll();
  Terminal term(100, 30);
  EXPECT_EQ(Differences(Render(ShowScene(term), 100, 30), 100, 30), "");
}

TEST(ConsoleDisplay, RepaintsFollowEveryChange) {
  ASSERT_TRUE(AnsiScreenAvailable());
  ResetAll();
  Terminal term;
  std::string drawn = ShowScene(term);
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 6; round++) {
    for (int op = 0; op < 30; op++) {
      switch (next(10)) {
        case 0:
          ConsoleClearEol();
          break;
        case 1:
          if (round == 3) ConsoleClear();
          break;
        case 2:
          ConsoleSetAttr(static_cast<uint8_t>(next(256)));
          break;
        case 3:
          Write(std::string(1 + next(3), ' '));
          break;
        default: {
          ConsoleGoto(1 + next(80), 1 + next(25));
          std::string text;
          for (uint32_t n = 1 + next(12); n > 0; n--) {
            int b = static_cast<int>(next(256));
            // Keep the moves; skip glyphs the tool cannot be given.
            if (b == 0x07 || b == 0x08 || b == 0x0A || b == 0x0D || !KeptControl(b)) text += static_cast<char>(b);
          }
          Write(text);
        }
      }
    }
    ConsolePresent();
    drawn += term.Take();
    SCOPED_TRACE(round);
    ASSERT_EQ(Differences(Render(drawn, 80, 25)), "");
  }
}

TEST(ConsoleDisplay, NothingChangedNothingWritten) {
  ResetAll();
  Terminal term;
  EXPECT_FALSE(ShowScene(term).empty());
  uint64_t before = ConsoleBytesDrawn();
  ConsolePresent();
  EXPECT_EQ(term.Take(), "");
  // Drawn over with what was there already, and the cursor put back.
  ConsoleSetAttr(ConsoleCellAt(5, 5).attr);
  ConsoleGoto(5, 5);
  Write(std::string(1, static_cast<char>(ConsoleCellAt(5, 5).ch)));
  ConsoleGoto(33, 12);
  ConsolePresent();
  EXPECT_EQ(term.Take(), "");
  EXPECT_EQ(ConsoleBytesDrawn(), before);
}

TEST(ConsoleDisplay, CursorMovesTakeTheShortestCode) {
  struct Move {
    int x, y;
    const char* code;
  };
  const Move moves[] = {
      {34, 12, "\x1b[C"},     {1, 12, "\r"},     {33, 15, "\x1b[3B"}, {33, 2, "\x1b[10A"},
      {20, 12, "\x1b[13D"},   {1, 1, "\x1b[H"},  {1, 5, "\x1b[5H"},   {10, 10, "\x1b[10;10H"},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.code + 1);
    ResetAll();
    Terminal term;
    ConsoleGoto(33, 12);
    ConsolePresent();
    term.Take();
    ConsoleGoto(m.x, m.y);
    ConsolePresent();
    EXPECT_EQ(term.Take(), m.code);
  }
}

TEST(ConsoleDisplay, OneCellChangeWritesAFewBytes) {
  ASSERT_TRUE(AnsiScreenAvailable());
  ResetAll();
  Terminal term;
  std::string drawn = ShowScene(term);
  ConsoleSetAttr(0x1C);
  ConsoleGoto(60, 21);
  Write("@");
  ConsoleGoto(33, 12);
  ConsolePresent();
  std::string change = term.Take();
  // A move there (8), the colours (9), the glyph, a move back (8).
  EXPECT_LE(change.size(), 26u) << testing::PrintToString(change);
  EXPECT_EQ(Differences(Render(drawn + change, 80, 25)), "");
}

TEST(ConsoleDisplay, TheCursorIsPlacedRightAfterDrawingTheLastColumn) {
  ASSERT_TRUE(AnsiScreenAvailable());
  ResetAll();
  Terminal term;
  ConsoleGoto(78, 5);
  Write("xyz");
  ConsoleGoto(77, 5);
  ConsolePresent();
  std::string drawn = term.Take();
  EXPECT_EQ(Differences(Render(drawn, 80, 25)), "");
  EXPECT_EQ(Differences(Render(drawn, 80, 25, "--wrap immediate")), "");
  EXPECT_EQ(Differences(Render(drawn, 90, 25), 90, 25), "");
}

TEST(ConsoleDisplay, ASnakeStepCostsAtMostTwiceWhatTheCallerIsSent) {
  ResetAll();
  Terminal term;
  ConsoleSetAttr(0x1F);
  ConsoleClear();
  ConsolePresent();
  term.Take();
  // A snake of five cells moving right along row 10; each step the caller
  // gets the head, the old head turned body, and the tail blanked.
  auto put = [](int x, int y, uint8_t attr, uint8_t ch, const char* colour, std::string& stream) {
    stream += "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H" + colour + std::string(1, static_cast<char>(ch));
    ConsoleGoto(x, y);
    ConsoleSetAttr(attr);
    Write(std::string(1, static_cast<char>(ch)));
  };
  for (int head = 10; head < 60; head++) {
    std::string stream;
    put(head, 10, 0x1E, 0x02, "\x1b[1;33m", stream);
    put(head - 1, 10, 0x1A, 0xB1, "\x1b[1;32m", stream);
    put(head - 5, 10, 0x1F, ' ', "\x1b[1;37m", stream);
    stream += "\x1b[25;1H";
    ConsoleGoto(1, 25);
    uint64_t before = ConsoleBytesDrawn();
    ConsolePresent();
    uint64_t cost = ConsoleBytesDrawn() - before;
    EXPECT_LE(cost, 2 * stream.size()) << "step " << head << ": " << testing::PrintToString(term.Take());
    term.Take();
  }
}

TEST(ConsoleDisplay, EveryByteIsDrawnAsItsCodePage437Glyph) {
  for (int b = 0; b < 256; b++) {
    if (b == 0x07 || b == 0x08 || b == 0x0A || b == 0x0D) continue;  // moves, not glyphs
    ResetAll();
    Terminal term;
    ConsolePresent();
    term.Take();
    Write(std::string(1, static_cast<char>(b)));
    ConsolePresent();
    bool blank = b == 0x00 || b == 0x20 || b == 0xFF;
    // A blank over a blank changes nothing: only the cursor moves on.
    EXPECT_EQ(term.Take(), blank ? std::string("\x1b[C") : Cp437ToUtf8(static_cast<uint8_t>(b))) << b;
  }
}

// A watched terminal that takes nothing: presents return at once, the view
// falls behind, and once the terminal reads again the view catches up
// without replaying the pictures it missed.
TEST(ConsoleDisplay, WatchedTerminalThatTakesNothingFallsBehindThenCatchesUp) {
  ASSERT_TRUE(AnsiScreenAvailable());
  ResetAll();
  Capture terminal(kCaptureBytes, 4096);  // small: it fills at once
  int drawn = terminal.door;
  fcntl(drawn, F_SETFL, O_NONBLOCK);
  const std::string chunk(512, 'x');
  size_t junk = 0;
  for (ssize_t n; (n = write(drawn, chunk.data(), chunk.size())) > 0;) junk += static_cast<size_t>(n);
  ASSERT_GT(junk, 0u);

  ConsoleWatchTerminal(drawn, 80, 25);
  ConsolePresent();
  EXPECT_TRUE(ConsoleShowing());
  ConsoleSetAttr(0x1E);
  for (int i = 0; i < 100; i++) {
    ConsoleGoto(1, 24);
    Write(std::string(80, static_cast<char>('A' + i % 26)));  // every frame changes a whole row
    ConsolePresent();
  }
  DrawScene();
  ConsolePresent();
  EXPECT_EQ(ConsoleBytesDrawn(), 0u);

  std::string got;
  for (int round = 0; round < 1000; round++) {
    got += terminal.Take();
    uint64_t before = ConsoleBytesDrawn();
    ConsolePresent();
    if (ConsoleBytesDrawn() == before && got.size() == junk + before) break;
  }
  ASSERT_GE(got.size(), junk);
  EXPECT_EQ(got.find_first_not_of('x'), junk);
  std::string view = got.substr(junk);
  EXPECT_EQ(view.size(), ConsoleBytesDrawn());
  EXPECT_EQ(Differences(Render(view, 80, 25)), "");
  // No more than the first picture and one whole repaint of the last: the
  // hundred rows in between were never sent.
  Terminal fresh;
  ConsolePresent();
  EXPECT_LE(view.size(), fresh.Take().size() + 64);
}

TEST(ConsoleDisplay, ATooSmallTerminalGetsANoticeUntilItIsLargeEnough) {
  ASSERT_TRUE(AnsiScreenAvailable());
  ResetAll();
  Terminal term;
  DrawScene();
  ConsolePresent();
  // Shrunk after a full picture (which turns autowrap off).
  ConsoleAttachTerminal(term.capture.door, 60, 20);
  ConsolePresent();
  std::string drawn = term.Take();
  std::string shown = AnsiScreen(ForAnsiScreen(drawn), "--cols 60 --rows 20");
  std::string notice = "Tazvik needs a terminal of at least 80x25 (this one is 60x20).";
  std::string expected = notice.substr(0, 60) + "\n" + notice.substr(60) + std::string(120 - notice.size(), ' ') + "\n";
  for (int y = 3; y <= 20; y++) expected += std::string(60, ' ') + "\n";
  EXPECT_EQ(shown, expected);
  ConsoleGoto(1, 1);
  Write("changed");
  ConsolePresent();
  EXPECT_EQ(term.Take(), "");
  // Resized: the whole picture comes back.
  ConsoleAttachTerminal(term.capture.door, 80, 25);
  ConsolePresent();
  drawn += term.Take();
  EXPECT_EQ(Differences(Render(drawn, 80, 25)), "");
}

TEST(ConsoleDisplay, NotShownNothingDrawn) {
  ResetAll();
  EXPECT_FALSE(ConsoleShowing());
  ConsolePresent();
  EXPECT_EQ(ConsoleBytesDrawn(), 0u);
  Terminal term;
  EXPECT_TRUE(ConsoleShowing());
  ConsoleBeginDisplay(false);
  EXPECT_FALSE(ConsoleShowing());
  Write("text");
  ConsolePresent();
  EXPECT_EQ(term.Take(), "");
}

// Standard output replaced by a pipe for one test.
static std::string CaptureStdout(void (*body)()) {
  int fds[2];
  if (pipe(fds) != 0) abort();
  fflush(stdout);
  int saved = dup(1);
  dup2(fds[1], 1);
  close(fds[1]);
  body();
  dup2(saved, 1);
  close(saved);
  std::string out;
  char buf[256];
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  return out;
}

TEST(ConsoleDisplay, StdLinesArePlainWhileStandardOutputIsNotDrawnOn) {
  ResetAll();
  EXPECT_EQ(CaptureStdout([] { ConsoleStdLine("Tazvik <handle>"); }), "Tazvik <handle>\r\n");
  // Drawing elsewhere does not make standard output a picture.
  Terminal term;
  EXPECT_EQ(CaptureStdout([] { ConsoleStdLine("Runtime error 106"); }), "Runtime error 106\r\n");
}

// Reads the pseudo-terminal until its other side is closed (or 10 s).
static std::string ReadAll(int master) {
  std::string out;
  char buf[4096];
  for (int waited = 0; waited < 100;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      waited++;
      continue;
    }
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

TEST(ConsoleDisplay, TakesOverAStandardOutputTerminalAndGivesItBackAtTheEnd) {
  ASSERT_TRUE(AnsiScreenAvailable());
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slaveName = ptsname(master);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    winsize size{25, 80, 0, 0};
    ioctl(slave, TIOCSWINSZ, &size);
    dup2(slave, 1);
    ResetAll();
    OsInstallSignals(1);
    ConsoleBeginDisplay(true);
    ConsoleStdLine("not plain");
    ConsoleSetAttr(0x1E);
    ConsoleGoto(3, 4);
    Write("Hello");
    ConsolePresent();
    winsize small{10, 40, 0, 0};
    ioctl(1, TIOCSWINSZ, &small);
    raise(SIGWINCH);
    ConsolePresent();
    ConsolePresent();
    winsize big{30, 100, 0, 0};
    ioctl(1, TIOCSWINSZ, &big);
    raise(SIGWINCH);
    ConsolePresent();
    RtExit(ConsoleShowing() ? 7 : 3);
  }
  std::string out = ReadAll(master);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  const std::string enter = "\x1b[?1049h";
  const std::string leave = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
  ASSERT_EQ(out.substr(0, enter.size()), enter);
  ASSERT_GE(out.size(), leave.size());
  EXPECT_EQ(out.substr(out.size() - leave.size()), leave);
  EXPECT_EQ(out.find("not plain\r\n"), std::string::npos);
  std::string notice = "Tazvik needs a terminal of at least 80x25 (this one is 40x10).";
  size_t at = out.find(notice);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(out.find(notice, at + 1), std::string::npos);
  // Before the restore, the resized terminal shows the window again.
  ResetAll();
  Write("not plain\r\n");
  ConsoleSetAttr(0x1E);
  ConsoleGoto(3, 4);
  Write("Hello");
  EXPECT_EQ(Differences(Render(out.substr(0, out.size() - leave.size()), 100, 30), 100, 30), "");
}
