// Shared by the process benchmarks: running the real binary as a BBS runs
// it (a socketpair end as its handle) or on a pseudo-terminal, the levels
// they play, reading a stream for the head draws and prompts, the CPU and
// memory of a process, and the result rows that run.sh gathers.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/launch.h"

// Monotonic nanoseconds.
int64_t NowNs();
void SleepMs(int ms);

// ------------------------------------------------------------ files

std::string MakeTempDir();
void RemoveTree(const std::string& dir);
void WriteFile(const std::string& path, const std::string& bytes);

// A 40x24 field walled all round, open inside; with `food`, one food cell
// walled in at the bottom right where the snake never gets, so the level
// is never cleared. Without food a level ends after one step.
std::string FieldLevel(bool food);
// Row 2 with food at (3, 2) next to the start, for a quick crash.
std::string CrashLevel();
// A run directory: `empty` foodless levels first (each cleared after one
// step, the pace falling by 10 each), then the field level, and small
// screens of our own.
void WriteRunDir(const std::string& dir, int empty, const std::string& playLevel);

// ------------------------------------------------------------ processes

// The door binary: $TAZVIK_BENCH_BINARY when set (to compare two builds),
// else the one built beside the benchmarks.
std::string TazvikBinary();

// pid, caller (our end of the connection, non-blocking, or -1) and
// execNs (the child's clock right before exec), from the tests' launcher.
using Spawned = Launched;
// Runs `binary args` in `dir` with one end of a socketpair as descriptor 3
// (when `withSocket`), standard output on `stdoutFd` (-1: /dev/null) and
// standard input on `stdinFd` (-1: /dev/null). Environment as given plus
// ours. The child runs at normal priority whatever ours is.
Spawned Spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
              bool withSocket, int stdoutFd, int stdinFd, const std::vector<std::string>& env = {});
// SIGTERM, a short wait, then SIGKILL; reaps the child.
void Stop(pid_t pid);

struct ProcCpu {
  int64_t ticksNs = 0;  // utime + stime from /proc/PID/stat, in ns
  int64_t runNs = 0;    // time on a CPU from /proc/PID/task/*/schedstat
  int64_t waitNs = 0;   // time runnable but waiting for a CPU, from the same
};
ProcCpu CpuOf(pid_t pid);
// VmRSS and Pss in KiB (0 when unknown).
int64_t RssKiB(pid_t pid);
int64_t PssKiB(pid_t pid);

// ------------------------------------------------------------ streams

// Watches a door's output for the head draws (ESC[row;colH then "{}") and
// for a pattern, byte by byte, in order.
struct StreamWatch {
  int state = 0;
  int row = 0, col = 0;
  size_t match = 0;        // bytes of the pattern matched so far
  std::string pattern;     // e.g. "Press any key..."
};
enum StreamEvent { kEventNone, kEventHead, kEventPattern };
// Feeds one byte; on kEventHead the head's screen column and row are in
// w.col and w.row.
StreamEvent StreamFeed(StreamWatch& w, uint8_t b);

// ------------------------------------------------------------ figures

double Percentile(std::vector<double> values, double p);
// One row of the table: figure, measured value, target, met or missed.
void Row(const std::string& figure, const std::string& value, const std::string& target, bool met);
// A figure shown for information, with no target of its own.
void RowInfo(const std::string& figure, const std::string& value);
std::string Fmt(const char* format, ...);
