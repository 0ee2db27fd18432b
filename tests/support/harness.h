// Shared test support: a fresh door state in process, a wire that catches
// what DoorWrite sends, the console read back in the ansi-screen format,
// temporary run directories, and the real binary run as a BBS runs it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <termios.h>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/launch.h"

// ---------------------------------------------------------------- in process

// Every unit's state back to its start, each through its own reset (the
// exit chain, the idle hook and send route, signals, raw terminals, the
// console and its local keys, mirror, door, log, the recording, the board,
// the game flow and the name prompt); output goes nowhere (a local game)
// until a Wire is attached. The manual clock is the ManualClock's.
void ResetAll();
// ResetAll, and a key wait that finds no key gives up after keyTimeoutMs
// as an abort (DoorReadKey answers ESC) instead of ending the process:
// the usual opening of a test of the game in process.
void ResetForGame(int32_t keyTimeoutMs = 2000);

// The manual clock (OsClockUseManual) while it lives, from startMs on
// (by default 2024-03-01 10:00:00.00 UTC, which is its local time): sleeps
// and timed waits on this thread take no real time and move it on
// instead, and the wall time moves with it. Make it before ResetAll, so
// the door's time marks are taken on it.
struct ManualClock {
  static constexpr int64_t kDayMs = 86400000;
  static constexpr int64_t kStartDayMs = 19783 * kDayMs;  // 2024-03-01
  static constexpr int64_t kStartMs = kStartDayMs + 10 * 3600000;
  explicit ManualClock(int64_t startMs = kStartMs);
  ~ManualClock();
  // Milliseconds it moved on since it was made.
  int64_t Elapsed() const;
  int64_t startMs;
};

// A Capture attached as the connection (DoorConnect) while it lives. Take()
// returns the bytes DoorWrite sent since the last Take(); with
// kCaptureWrites, Writes() returns every DoorWrite as a record of its own
// (an empty write included).
struct Wire {
  Capture capture;
  explicit Wire(CaptureKind kind = kCaptureBytes);
  ~Wire();
  std::string Take() { return capture.Take(); }
  std::vector<std::string> Writes() { return capture.TakeWrites(); }
};

// The console model as 25 lines of 80 UTF-8 characters, then (with attrs)
// 25 lines of 80 two-digit hex attributes and "cursor COL ROW": the format
// of `ansi-screen --attrs`.
std::string ConsoleDump(bool attrs);
// Code page 437 byte to the glyph a PC screen shows (NUL and 0xFF as
// blanks), from the tests' own table, kept apart from the console's.
uint32_t Cp437CodePoint(uint8_t byte);
std::string Cp437ToUtf8(uint8_t byte);
// One row of the console as UTF-8 text (column 1 to 80).
std::string ConsoleRowText(int row);

// Renders bytes with tests/support/ansi-screen.js (xterm.js); extra are its options
// (e.g. "--attrs --wrap immediate"). Empty when the tool cannot run.
std::string AnsiScreen(const std::string& bytes, const std::string& extra);
bool AnsiScreenAvailable();

// ---------------------------------------------------------------- waits seen from outside

// The calling thread's id, for ThreadPolling from another thread.
int ThreadId();
// True while thread tid of process pid is blocked in poll(2), which is
// where every wait of sys/ waits: for a key, an event, a descriptor or the
// end of a sleep. Read from /proc, so that a test knows a wait has begun
// rather than sleeping and hoping it has.
bool ThreadPolling(int pid, int tid);
// Waits up to timeoutMs (real time) until ThreadPolling; false when it
// never was (the thread gone, or busy all along).
bool WaitUntilPolling(int pid, int tid, int timeoutMs);

// ---------------------------------------------------------------- files

// A fresh temporary directory, removed with its content at the end.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Copies tests/fixtures/<from> (or an absolute path) to name.
  void CopyFixture(const std::string& from, const std::string& name) const;
};
std::string ReadFile(const std::string& path);
// The names in dir, sorted; empty when it cannot be read.
std::vector<std::string> Files(const std::string& dir);

// Runs f with the current directory set to dir.
struct ChangeDir {
  std::string old;
  explicit ChangeDir(const std::string& dir);
  ~ChangeDir();
};

// ---------------------------------------------------------------- the binary

// A program started with Launch() as a BBS starts a door, its standard
// output and error caught; by default the real build/tazvik with one end
// of a socketpair as its connection handle (descriptor 3), keys written
// in, the stream read.
struct DoorProcess {
  int pid = -1;
  int caller = -1;  // our end of the connection, -1 when a descriptor was handed over
  int stdoutFd = -1;
  std::string received;  // every byte read from the connection so far
  // args: the arguments after the program name; "%H" becomes the handle.
  // binary: another program than build/tazvik (the checker, an installed
  // copy, a tracer running the door).
  DoorProcess(const std::string& dir, const std::vector<std::string>& args, const std::string& binary = "");
  // Anything else: a descriptor as the connection, a hook in the child,
  // other standard streams (an empty binary is build/tazvik).
  explicit DoorProcess(LaunchPlan plan);
  ~DoorProcess();
  void Send(const std::string& keys);
  // Reads until `pattern` has arrived after `from` (an offset into
  // received); returns its offset or npos after timeoutMs.
  size_t WaitFor(const std::string& pattern, int timeoutMs, size_t from = 0);
  // Reads whatever arrives within ms.
  void Drain(int ms);
  // Reads what arrives until the door's main thread sits in a wait (for a
  // key, or a sleep) with nothing left for us to read: whatever it sends
  // before that wait is in received. False after timeoutMs, or when it
  // ended.
  bool WaitUntilWaiting(int timeoutMs);
  // Hangs up: closes our end of the connection.
  void HangUp();
  // Waits for the end; exit code, or -1 after timeoutMs (then killed), or
  // 128+signal when killed by a signal. `meanwhile` runs while it waits
  // (reading another output the program could block on).
  int Wait(int timeoutMs, const std::function<void()>& meanwhile = nullptr);
  std::string Stdout();
};

// The operator's side of a pseudo-terminal of 80x25 that doors get as
// their standard output. The test keeps the terminal side open too, as a
// BBS does, so it outlives the doors.
struct OperatorTerminal {
  int master = -1;
  int terminal = -1;  // the terminal side, non-blocking
  std::string name;
  std::string seen;  // everything drawn on it, read so far
  OperatorTerminal();
  ~OperatorTerminal();
  // For LaunchPlan's beforeExec: standard output on this terminal.
  std::function<void()> AsStandardOutput() const;
  // For LaunchPlan's beforeExec: this terminal as the program's own
  // (standard input and output, controlling terminal), as a local game
  // or a terminal program has it.
  std::function<void()> AsOwnTerminal() const;
  // Fills its output until it takes no more, as a window that is not
  // read; returns the bytes it took.
  size_t Fill();
  void Type(const std::string& keys);
  // Reads what is drawn for ms.
  void Read(int ms);
  // Reads until `pattern` is seen after `from`; its offset or npos.
  size_t WaitFor(const std::string& pattern, int timeoutMs, size_t from = 0);
  // The terminal's modes (termios) now.
  struct termios Modes() const;
  // What a program reading the terminal after the doors would get.
  std::string LeftToRead();
};

// Runs the binary to its end with the given arguments and no connection;
// returns the exit code and fills out with its standard output.
int RunToEnd(const std::string& dir, const std::vector<std::string>& args, std::string& out, int timeoutMs = 10000);

std::string Esc(const std::string& rest);  // "\x1b" + rest

// ---------------------------------------------------------------- text and commands

// A text cut at each LF, the LF left out; no empty line after the last LF.
std::vector<std::string> SplitLines(const std::string& text);
// A UTF-8 text cut into its characters, each a string of 1 to 4 bytes.
std::vector<std::string> Utf8Glyphs(const std::string& text);
// A word in single quotes for the shell (the test paths hold none).
std::string Quote(const std::string& word);
// Runs body in a forked child with its standard output caught (the exit
// chain reset first). The exit code: 128 + signal when killed, -1 when it
// hung past 20 s, 250 when body returned.
int RunInChild(const std::function<void()>& body, std::string& out);
// Runs a shell command; its exit status (-1 when it did not exit) and, in
// out, what it printed on standard output and error.
int RunShell(const std::string& command, std::string& out);
