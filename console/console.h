// The local console: an 80x25 model of the machine's own text screen
// (a code page 437 byte and an attribute per cell, a cursor and the
// current attribute), teletype-style writing, and the local
// keyboard. When standard output is a terminal the model is shown there,
// only changed cells repainted; otherwise it lives in memory only.
// Everything but ConsoleReadKey runs on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kConsoleColumns = 80;
constexpr int kConsoleRows = 25;

// Current attribute (PC layout); every drawing and clearing uses it.
void ConsoleSetAttr(uint8_t attr);
uint8_t ConsoleCurrentAttr();

struct ConsoleCell {
  uint8_t ch;
  uint8_t attr;
};

// Set-up before the program's first step: attribute 7, blank window,
// cursor home. The model is shown on a terminal only once
// ConsoleBeginDisplay or ConsoleBeginWatch takes one.
void ConsoleSetup();
// ConsoleSetup, and the terminal forgotten: shown nowhere (tests only).
void ConsoleResetForTest();

// Teletype writing at the cursor: BS back (wrapping to column 80 of the
// same row), BEL silent, CR, LF, every other byte its glyph; wraps at 80,
// scrolls at 25 (a glyph in the bottom-right cell scrolls at once).
void ConsoleWrite(const uint8_t* bytes, size_t count);
void ConsoleClear();
void ConsoleClearEol();
// Outside 1..80 / 1..25: the cursor stays.
void ConsoleGoto(int column, int row);
int ConsoleWhereX();
int ConsoleWhereY();
// How often the window has scrolled since set-up (a screen that scrolls
// is drawn wrongly on the caller's terminal).
uint32_t ConsoleScrolls();
// Cell at column 1..80, row 1..25.
ConsoleCell ConsoleCellAt(int column, int row);

// The whole model: cells, cursor, attribute and scroll count. Taking one
// and putting it back lets a picture be drawn on the model in between
// without the local screen ever showing it.
struct ConsoleSnapshot {
  ConsoleCell cells[kConsoleRows][kConsoleColumns];
  int column;
  int row;
  uint8_t attr;
  uint32_t scrolls;
};
void ConsoleTakeSnapshot(ConsoleSnapshot& shot);
void ConsoleRestoreSnapshot(const ConsoleSnapshot& shot);
// Code page 437 byte to its UTF-8 glyph as a PC screen shows it (NUL,
// blank and 0xFF are a blank).
const char* ConsoleGlyph(uint8_t byte);

// A line on the process's standard output: into the model, and as a plain
// line on standard output while the model is not being shown there.
void ConsoleStdLine(const char* line);

// Showing the model on the local terminal. Begin takes over the terminal
// (alternate screen) when `show` and standard output is a terminal;
// Present repaints the changed cells and places the cursor; the restore
// is registered as an exit procedure. ConsoleShowing tells whether the
// terminal is being drawn (a watched view waiting for its turn is not).
void ConsoleBeginDisplay(bool show);
void ConsolePresent();
bool ConsoleShowing();
// The view of a remote game on the operator's terminal (standard output),
// which only watches: drawn without ever waiting (a terminal that takes
// nothing, stopped or frozen, lets the view fall behind; it catches up in
// one repaint once bytes go through again), and only while this door holds
// the terminal's lock: the other doors on it keep their view in memory and
// one of them takes over, repainting, when the drawing door ends. The
// drawing door keeps the terminal raw; every end gives it back.
void ConsoleBeginWatch();
// Draws to this descriptor instead of standard output, with the given
// size (tests and benchmarks). Counts what was written.
void ConsoleAttachTerminal(int fd, int columns, int rows);
// The same as a watched view (tests).
void ConsoleWatchTerminal(int fd, int columns, int rows);
uint64_t ConsoleBytesDrawn();

// Puts standard input into raw mode when it is a terminal, so local keys
// arrive one at a time without echo (main thread, before the reader starts).
void ConsoleBeginInput();

// Waits for a local key and returns its code; an extended key returns 0
// and its PC scan code on the next call. Returns -1 when standard input
// has ended. Reader thread only.
int ConsoleReadKey();
// Tests: no local key read ahead.
void ConsoleKeysResetForTest();

// The UTF-8 of code page 437 character 128-255 as a caller's terminal
// should show it (0xFF: the no-break space); never holds a 0xFF byte.
const char* ConsoleUtf8Of(uint8_t byte);

// Key decoding, pure: bytes from the local terminal to PC key codes.
// Decodes the first key of bytes[0..count): stores 1 or 2 codes in out
// (2: 0 and a scan code) and sets used to the bytes consumed. Returns the
// number of codes, 0 when the bytes are an unfinished escape sequence
// (wait for more; if none come, call again with `final` set, and a lone
// ESC is 27), or -1 with used set when the bytes are swallowed unused.
int ConsoleDecodeKey(const uint8_t* bytes, size_t count, bool final, size_t& used, uint8_t out[2]);
