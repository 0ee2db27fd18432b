// Showing the console model on the local terminal. A front buffer holds
// what the terminal shows; each present sends only the cells that differ,
// in one write, with the shortest cursor moves and colour changes.
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "console/console.h"
#include "console/display.h"
#include "sys/os.h"
#include "sys/runtime.h"

// Every byte's glyph, control bytes included, as a PC screen shows it.
const char* const kConsoleGlyphs[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// PC colour number to ANSI colour number.
static const uint8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the terminal shows, where its cursor is and what was sent.
struct Display {
  int fd = -1;
  bool attached = false;  // size fixed by ConsoleAttachTerminal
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
  size_t len = 0;
  char out[16384] = {};
};
static Display D;

// Read by the exit procedure, which may run in a signal handler.
static volatile sig_atomic_t gShowing = 0;
static volatile sig_atomic_t gRestoreFd = -1;

// The sleeping reader thread must not paint: only the thread that set the
// display up does.
static thread_local bool tDisplayThread = false;

static void Flush() {
  if (D.len == 0) return;
  OsWriteAll(D.fd, reinterpret_cast<const uint8_t*>(D.out), D.len);
  D.bytes += D.len;
  D.len = 0;
}

static void Put(const char* bytes, size_t count) {
  if (D.len + count > sizeof D.out) Flush();
  memcpy(D.out + D.len, bytes, count);
  D.len += count;
}

static void PutText(const char* text) { Put(text, strlen(text)); }

static int FormatNumber(char* p, int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = 0; i < n; i++) p[i] = digits[n - 1 - i];
  return n;
}

// CSI with an optional count (left out when it is 1) and a final byte.
static int FormatRelative(char* p, int count, char final) {
  int n = 0;
  p[n++] = '\x1b';
  p[n++] = '[';
  if (count != 1) n += FormatNumber(p + n, count);
  p[n++] = final;
  return n;
}

static int FormatAbsolute(char* p, int x, int y) {
  int n = 0;
  p[n++] = '\x1b';
  p[n++] = '[';
  if (x != 1 || y != 1) n += FormatNumber(p + n, y);
  if (x != 1) {
    p[n++] = ';';
    n += FormatNumber(p + n, x);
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

static int FgCode(int attr) { return ((attr & 8) ? 90 : 30) + kPcToAnsi[attr & 7]; }
static int BgCode(int attr) { return 40 + kPcToAnsi[(attr >> 4) & 7]; }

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
    n += FormatNumber(p + n, code);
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
  n += static_cast<size_t>(FormatNumber(line + n, D.columns));
  line[n++] = 'x';
  n += static_cast<size_t>(FormatNumber(line + n, D.rows));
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

// Repaints what changed since the last present and places the cursor.
void ConsolePresent() {
  if (!gShowing || !tDisplayThread) return;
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
  Flush();
}

// Exit procedure: the terminal as it was found (signal-safe).
static void RestoreTerminal() {
  static const char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
  int fd = gRestoreFd;
  gRestoreFd = -1;
  gShowing = 0;
  if (fd >= 0) {
    ssize_t ignored = write(fd, kLeave, sizeof kLeave - 1);
    (void)ignored;
  }
  OsRestoreTerminals();
}

// Takes over standard output (or the attached terminal) when asked to show.
void ConsoleBeginDisplay(bool show) {
  if (!show) {
    gShowing = 0;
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
  tDisplayThread = true;
  gRestoreFd = D.fd;
  RtAddExitProc(RestoreTerminal);
  PutText("\x1b[?1049h");
  D.frontValid = false;
  D.noticeColumns = 0;
  gShowing = 1;
  OsSetIdleHook(ConsolePresent);
  ConsolePresent();
}

bool ConsoleShowing() { return gShowing != 0; }

// A terminal of fixed size on this descriptor, repainted from scratch.
void ConsoleAttachTerminal(int fd, int columns, int rows) {
  uint64_t drawn = D.bytes;
  bool begun = D.begun;
  D = Display{};
  D.fd = fd;
  D.attached = true;
  D.begun = begun;
  D.columns = columns;
  D.rows = rows;
  D.bytes = drawn;
  tDisplayThread = true;
  gShowing = 1;
  OsSetIdleHook(ConsolePresent);
}

uint64_t ConsoleBytesDrawn() { return D.bytes; }

// Plain lines reach standard output only while it is not being drawn on.
void ConsoleStdLinePlain(const char* line) {
  if (gShowing && D.fd == 1) return;
  ssize_t ignored = write(1, line, strlen(line));
  ignored = write(1, "\r\n", 2);
  (void)ignored;
}

// Tests: the terminal forgotten, nothing drawn until attached again.
void ConsoleDisplayResetForTest() {
  gShowing = 0;
  gRestoreFd = -1;
  D = Display{};
}
