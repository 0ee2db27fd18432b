// Starting a program as a BBS starts a door: in its directory, with the
// caller's connection as descriptor 3 (a fresh socketpair, or a descriptor
// given), the standard streams chosen, nothing else inherited. The one
// launcher of the end-to-end tests and the process benchmarks; plain
// POSIX, no test framework. Nothing here ends the calling process.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int kLaunchHandle = 3;  // the descriptor the connection is handed over on

struct LaunchPlan {
  std::string binary{};
  std::vector<std::string> args{};  // after the program name; "%H" becomes the handle's number
  std::string dir = ".";          // its current directory
  bool socket = true;             // a fresh socketpair's end as the handle
  int connection = -1;            // or this descriptor as the handle (an accepted TCP socket)
  // Standard streams; -1 is /dev/null. A terminal as standard output
  // becomes the child's controlling terminal, in a session of its own.
  int stdinFd = -1, stdoutFd = -1, stderrFd = -1;
  std::vector<std::string> env{};     // NAME=value, added to ours
  std::function<void()> beforeExec{};  // runs in the child last (limits, other streams)
};

struct Launched {
  pid_t pid = -1;      // -1: could not start (errno says why)
  int caller = -1;     // our end of the socketpair (non-blocking), or -1
  int64_t execNs = 0;  // the child's CLOCK_MONOTONIC right before exec
};

// The child runs at normal priority, whatever ours is.
Launched Launch(const LaunchPlan& plan);
