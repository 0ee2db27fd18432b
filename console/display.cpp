// Showing the console model on the local terminal. A front buffer holds
// what the terminal shows; each present sends only the cells that differ,
// in one write, with the shortest cursor moves and colour changes.
//
// A local game owns its terminal and writes to it plainly. The view of a
// remote game is only watched: it is drawn without ever waiting (the
// caller's game must not stop because the operator's terminal does), and
// only by the door that holds the lock on that terminal, so several doors
// started from one console do not draw over each other.
#include <cstring>
#include <unistd.h>

#include "console/console.h"
#include "console/glyphs.h"
#include "sys/decimal.h"
#include "sys/os.h"
#include "sys/signals.h"
#include "sys/terminal.h"
#include "sys/exit.h"
#include "text/codes.h"

// What the terminal shows, where its cursor is and what was sent, and
// the display's own course: shown or not, the terminal to give back, the
// exit procedure registered. Main thread only: the display is set up,
// drawn and left by the thread that set it up (tDisplayThread); the exit
// procedure runs on the thread that ends the program, which is that one.
struct Display {
  bool showing = false;          // drawn on a terminal (a watched view: once it holds it)
  int restoreFd = -1;            // the terminal the exit procedure gives back; -1: none taken
  bool leaveRegistered = false;  // LeaveScreen is an exit procedure
  int fd = -1;
  bool attached = false;  // size fixed by ConsoleAttachTerminal
  bool watched = false;   // a remote game's view: never waits, drawn only as owner
  bool owner = false;     // holds the terminal's lock (always, when not watched)
  bool begun = false;     // alternate screen taken, restore registered
  int columns = kConsoleColumns;
  int rows = kConsoleRows;
  bool frontValid = false;  // front matches what the terminal shows
  int noticeColumns = 0;    // size named by the too-small notice on screen
  int noticeRows = 0;
  ConsoleCell front[kConsoleRows][kConsoleColumns] = {};
  int cursorX = 0;  // terminal cursor, 1-based; 0 when unknown
  int cursorY = 0;
  int sgr = -1;  // attribute the terminal draws with; -1 when unknown
  uint64_t bytes = 0;
  // out[sent..len) is drawn but not yet taken by a watched terminal; the
  // front buffer already counts it as shown. A whole repaint fits.
  size_t sent = 0;
  size_t len = 0;
  bool lost = false;  // bytes of a repaint did not fit: repaint afresh
  char out[65536] = {};
};
static Display D;

// The sleeping reader thread must not paint: only the thread that set the
// display up does.
static thread_local bool tDisplayThread = false;

// A watched terminal that reports an error (its window closed) is drawn
// on no more; the view goes on in memory.
static void TerminalGone() {
  D.showing = false;
  D.sent = 0;
  D.len = 0;
}

// Hands a watched terminal what it takes now.
static void Send() {
  if (D.sent < D.len) {
    long n = OsWriteSome(D.fd, reinterpret_cast<const uint8_t*>(D.out + D.sent), D.len - D.sent);
    if (n < 0) {
      TerminalGone();
      return;
    }
    D.sent += static_cast<size_t>(n);
    D.bytes += static_cast<uint64_t>(n);
  }
  if (D.sent == D.len) {
    D.sent = 0;
    D.len = 0;
  }
}

static void Flush() {
  if (D.watched) {
    Send();
    return;
  }
  if (D.len == 0) return;
  OsWriteAll(D.fd, reinterpret_cast<const uint8_t*>(D.out), D.len);
  D.bytes += D.len;
  D.len = 0;
}

// Codes are put whole or not at all, so a dropped one never leaves a
// half code on the terminal.
static void Put(const char* bytes, size_t count) {
  if (D.len + count > sizeof D.out) {
    Flush();
    if (D.sent > 0) {
      memmove(D.out, D.out + D.sent, D.len - D.sent);
      D.len -= D.sent;
      D.sent = 0;
    }
    if (D.len + count > sizeof D.out) {
      D.lost = true;
      return;
    }
  }
  memcpy(D.out + D.len, bytes, count);
  D.len += count;
}

static void PutText(const char* text) { Put(text, strlen(text)); }

// CSI with an optional count (left out when it is 1) and a final byte.
static int FormatRelative(char* p, int count, char final) {
  int n = 0;
  p[n++] = '\x1b';
  p[n++] = '[';
  if (count != 1) n += RtDecimal(p + n, count);
  p[n++] = final;
  return n;
}

static int FormatAbsolute(char* p, int x, int y) {
  int n = 0;
  p[n++] = '\x1b';
  p[n++] = '[';
  if (x != 1 || y != 1) n += RtDecimal(p + n, y);
  if (x != 1) {
    p[n++] = ';';
    n += RtDecimal(p + n, x);
  }
  p[n++] = 'H';
  return n;
}

// The shortest code that takes the terminal cursor to (x, y).
static int FormatMove(char* p, int x, int y) {
  int n = FormatAbsolute(p, x, y);
  if (D.cursorX == 0) return n;
  char alt[16];
  int m = 0;
  if (y == D.cursorY) {
    if (x == 1) {
      alt[0] = '\r';
      m = 1;
    } else if (x > D.cursorX) {
      m = FormatRelative(alt, x - D.cursorX, 'C');
    } else {
      m = FormatRelative(alt, D.cursorX - x, 'D');
    }
  } else if (x == D.cursorX) {
    m = y > D.cursorY ? FormatRelative(alt, y - D.cursorY, 'B') : FormatRelative(alt, D.cursorY - y, 'A');
  }
  if (m > 0 && m < n) {
    memcpy(p, alt, static_cast<size_t>(m));
    n = m;
  }
  return n;
}

static bool IsBlank(uint8_t ch) { return ch == 0 || ch == ' ' || ch == 0xFF; }

// Cells that look alike on a terminal: blanks show only their background.
static bool LookAlike(ConsoleCell a, ConsoleCell b) {
  if (IsBlank(a.ch) && IsBlank(b.ch)) return ((a.attr ^ b.attr) & 0x70) == 0;
  return a.ch == b.ch && a.attr == b.attr;
}

// Whether the cell comes out right when drawn with the terminal's attribute.
static bool DrawsAsIs(ConsoleCell cell) {
  if (D.sgr < 0) return false;
  if (IsBlank(cell.ch)) return ((D.sgr ^ cell.attr) & 0x70) == 0;
  return D.sgr == cell.attr;
}

static int FgCode(int attr) { return ((attr & kAttrBright) ? 90 : 30) + kPcToAnsi[attr & 7]; }
static int BgCode(int attr) { return 40 + kPcToAnsi[PcBackground(static_cast<uint8_t>(attr))]; }

// Switches the terminal to the attribute, naming only what changes; a
// blank needs its background alone.
static void SetAttr(ConsoleCell cell) {
  if (DrawsAsIs(cell)) return;
  int target = cell.attr;
  if (IsBlank(cell.ch) && D.sgr >= 0) target = (D.sgr & 0x8F) | (cell.attr & 0x70);
  char p[32];
  int n = 0;
  p[n++] = '\x1b';
  p[n++] = '[';
  auto part = [&](int code) {
    if (p[n - 1] != '[') p[n++] = ';';
    n += RtDecimal(p + n, code);
  };
  bool all = D.sgr < 0;
  if (all) part(0);
  if (all || ((D.sgr ^ target) & 0x0F) != 0) part(FgCode(target));
  if (all || ((D.sgr ^ target) & 0x70) != 0) part(BgCode(target));
  if ((all && (target & 0x80)) || (!all && ((D.sgr ^ target) & 0x80) != 0)) part((target & 0x80) ? 5 : 25);
  p[n++] = 'm';
  Put(p, static_cast<size_t>(n));
  D.sgr = target;
}

static void MoveTo(int x, int y) {
  if (D.cursorX == x && D.cursorY == y) return;
  char p[32];
  Put(p, static_cast<size_t>(FormatMove(p, x, y)));
  D.cursorX = x;
  D.cursorY = y;
}

static void DrawCell(int x, int y, ConsoleCell cell) {
  SetAttr(cell);
  PutText(kConsoleGlyphs[cell.ch]);
  D.front[y - 1][x - 1] = cell;
  // The last column leaves the cursor where terminals disagree.
  D.cursorX = x < kConsoleColumns ? x + 1 : 0;
}

// Reaching x on the cursor's row by drawing the few cells in between again
// is cheaper than a move when they need no colour change.
static bool BridgeTo(int x, int y) {
  if (D.cursorX == 0 || D.cursorY != y || x <= D.cursorX || x - D.cursorX > 4) return false;
  size_t cost = 0;
  for (int i = D.cursorX; i < x; i++) {
    ConsoleCell cell = ConsoleCellAt(i, y);
    if (!DrawsAsIs(cell)) return false;
    cost += strlen(kConsoleGlyphs[cell.ch]);
  }
  char p[32];
  if (cost >= static_cast<size_t>(FormatMove(p, x, y))) return false;
  for (int i = D.cursorX; i < x; i++) DrawCell(i, y, ConsoleCellAt(i, y));
  return true;
}

// Clears the terminal to blanks in attribute 7 and forgets the cursor.
static void ClearAll() {
  PutText("\x1b[?7l\x1b[0;37;40m\x1b[2J");
  for (int y = 0; y < kConsoleRows; y++)
    for (int x = 0; x < kConsoleColumns; x++) D.front[y][x] = {' ', 7};
  D.sgr = 7;
  D.cursorX = 0;
  D.cursorY = 0;
  D.frontValid = true;
  D.noticeColumns = 0;
  D.noticeRows = 0;
}

// A terminal too small for the window gets one plain line instead.
static void ShowNotice() {
  if (D.noticeColumns == D.columns && D.noticeRows == D.rows) return;
  char line[128] = "\x1b[?7h\x1b[0m\x1b[2J\x1b[HTazvik needs a terminal of at least 80x25 (this one is ";
  size_t n = strlen(line);
  n += static_cast<size_t>(RtDecimal(line + n, D.columns));
  line[n++] = 'x';
  n += static_cast<size_t>(RtDecimal(line + n, D.rows));
  line[n++] = ')';
  line[n++] = '.';
  Put(line, n);
  D.noticeColumns = D.columns;
  D.noticeRows = D.rows;
  D.frontValid = false;
  D.sgr = -1;
  D.cursorX = 0;
  D.cursorY = 0;
}

// How soon a watched view that is behind, or waiting for its turn on the
// terminal, looks again while the door waits for a key.
constexpr int kWatchRetryMs = 100;

// A watched view starts drawing once its door holds the terminal: raw, so
// that what the operator types is neither echoed into the picture nor
// taken as flow control, and on the alternate screen, repainted whole.
static bool TakeOver() {
  if (!OsTryLock(D.fd)) return false;
  D.owner = true;
  OsRawMode(D.fd);
  if (!D.attached && !OsTerminalSize(D.fd, D.columns, D.rows)) {
    D.columns = kConsoleColumns;
    D.rows = kConsoleRows;
  }
  D.restoreFd = D.fd;
  PutText("\x1b[?1049h");
  D.frontValid = false;
  D.noticeColumns = 0;
  D.sgr = -1;
  D.cursorX = 0;
  D.cursorY = 0;
  return true;
}

// Repaints what changed since the last present and places the cursor.
// A watched terminal that has not taken the last repaint yet skips this
// one: the view falls behind, and the next present after it took the rest
// brings every changed cell up to date at once.
void ConsolePresent() {
  if (!D.showing || !tDisplayThread) return;
  if (D.watched) {
    if (!D.owner && !TakeOver()) {
      OsIdleAgainIn(kWatchRetryMs);
      return;
    }
    Send();
    if (!D.showing) return;
    if (D.len > 0) {
      OsIdleAgainIn(kWatchRetryMs);
      return;
    }
  }
  if (!D.attached && OsTakeResized()) {
    int columns, rows;
    if (OsTerminalSize(D.fd, columns, rows)) {
      D.columns = columns;
      D.rows = rows;
    }
    D.frontValid = false;
    D.noticeColumns = 0;
  }
  if (D.columns < kConsoleColumns || D.rows < kConsoleRows) {
    ShowNotice();
    Flush();
    return;
  }
  if (!D.frontValid) ClearAll();
  for (int y = 1; y <= kConsoleRows; y++) {
    for (int x = 1; x <= kConsoleColumns; x++) {
      ConsoleCell cell = ConsoleCellAt(x, y);
      if (LookAlike(D.front[y - 1][x - 1], cell)) continue;
      if (!BridgeTo(x, y)) MoveTo(x, y);
      DrawCell(x, y, cell);
    }
  }
  MoveTo(ConsoleWhereX(), ConsoleWhereY());
  if (D.lost) {
    D.lost = false;
    D.frontValid = false;  // the next present clears and draws everything
  }
  Flush();
}

// How long the end waits for a watched terminal to take its last bytes.
constexpr int kLeaveWaitMs = 50;

// Exit procedure: the terminal's own screen back, the cursor shown. Its
// modes are put back by the restore that raw mode registers.
static void LeaveScreen() {
  static const char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
  int fd = D.restoreFd;
  D.restoreFd = -1;
  bool showing = D.showing;
  D.showing = false;
  if (!D.watched) {
    if (fd >= 0) {
      ssize_t ignored = write(fd, kLeave, sizeof kLeave - 1);
      (void)ignored;
    }
    return;
  }
  if (fd < 0) return;
  // After the rest of the last repaint, or the code would land inside a
  // half-sent one; a terminal that takes nothing is left as it is.
  if (showing) {
    PutText(kLeave);
    int64_t deadline = OsMonotonicMs() + kLeaveWaitMs;
    Send();
    while (D.len > 0) {
      int64_t left = deadline - OsMonotonicMs();
      if (left <= 0 || !OsWaitWritable(fd, static_cast<int>(left))) break;
      Send();
    }
  }
  // What the operator typed at the door is not for the BBS.
  OsDiscardInput(fd);
}

static void RegisterLeave() {
  if (!D.leaveRegistered) RtAddExitProc(LeaveScreen);
  D.leaveRegistered = true;
}

// Takes over standard output (or the attached terminal) when asked to show.
void ConsoleBeginDisplay(bool show) {
  if (!show) {
    D.showing = false;
    return;
  }
  if (D.begun) return;
  if (D.fd < 0) {
    if (!OsIsTerminal(1)) return;
    D.fd = 1;
    D.attached = false;
    if (!OsTerminalSize(1, D.columns, D.rows)) {
      D.columns = kConsoleColumns;
      D.rows = kConsoleRows;
    }
  }
  D.begun = true;
  D.owner = true;
  tDisplayThread = true;
  D.restoreFd = D.fd;
  RegisterLeave();
  PutText("\x1b[?1049h");
  D.frontValid = false;
  D.noticeColumns = 0;
  D.showing = true;
  OsSetIdleHook(ConsolePresent);
  ConsolePresent();
}

// The operator's terminal is reached through an open of our own, so that
// it can be written without waiting and locked without touching standard
// output, which the BBS shares.
void ConsoleBeginWatch() {
  if (D.begun) return;
  int fd = OsOpenTerminalOf(1);
  if (fd < 0) return;  // no terminal (or none we may open): memory only
  D.fd = fd;
  D.attached = false;
  D.watched = true;
  D.owner = false;
  D.begun = true;
  tDisplayThread = true;
  RegisterLeave();
  D.showing = true;
  OsSetIdleHook(ConsolePresent);
  ConsolePresent();
}

bool ConsoleShowing() { return D.showing && D.owner; }

// A terminal of fixed size on this descriptor, repainted from scratch.
void ConsoleAttachTerminal(int fd, int columns, int rows) {
  // The course so far stays: what was drawn, the exit procedure and the
  // terminal it gives back.
  const uint64_t drawn = D.bytes;
  const bool begun = D.begun, registered = D.leaveRegistered;
  const int restoreFd = D.restoreFd;
  D = Display{};
  D.restoreFd = restoreFd;
  D.leaveRegistered = registered;
  D.fd = fd;
  D.attached = true;
  D.begun = begun;
  D.columns = columns;
  D.rows = rows;
  D.bytes = drawn;
  D.owner = true;
  tDisplayThread = true;
  D.showing = true;
  OsSetIdleHook(ConsolePresent);
}

void ConsoleWatchTerminal(int fd, int columns, int rows) {
  ConsoleAttachTerminal(fd, columns, rows);
  D.watched = true;
  D.owner = false;
  RegisterLeave();
}

uint64_t ConsoleBytesDrawn() { return D.bytes; }

// Plain lines reach standard output only while it is not being drawn on.
static void StdLinePlain(const char* line) {
  if (D.showing && (D.fd == 1 || D.watched)) return;
  ssize_t ignored = write(1, line, strlen(line));
  ignored = write(1, "\r\n", 2);
  (void)ignored;
}

void ConsoleSetup() { ConsoleResetModel(); }

// The terminal forgotten too (its exit procedure went with the exit
// chain's reset): nothing drawn until attached again.
void ConsoleResetForTest() {
  ConsoleSetup();
  D = Display{};
}

void ConsoleStdLine(const char* line) {
  ConsoleWrite(reinterpret_cast<const uint8_t*>(line), strlen(line));
  ConsoleWrite(reinterpret_cast<const uint8_t*>("\r\n"), 2);
  StdLinePlain(line);
}
