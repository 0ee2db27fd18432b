// Many players at once, each on a connection of its own, read by one
// reader: the real door brought to a level at a chosen pace and steered
// along row 2 from wall to wall, and the floor (a bare sleep loop writing
// what a door's step writes) at the same paces. Step times are the
// kernel's send stamps of each step's first write, so a reader that looks
// late or reads several steps at once changes none of them. RunPlayers
// ends the process when it cannot make a socket, a pty or a directory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum PlayerKind {
  kDoorStamped,     // the door on a stamped socket (handle 1)
  kDoorOnTerminal,  // the door on a plain socketpair, drawing on a local pty too
  kFloor,           // tazvik-bench-floor on a stamped socket
};

struct PlayerPlan {
  PlayerKind kind;
  int pace;
};

// The figures of the players of one kind and pace, over their windows.
struct PlayGroup {
  PlayerKind kind = kDoorStamped;
  int pace = 0;
  int players = 0;
  int reached = 0;  // players that were stepping when the window began
  std::vector<double> overshootMs;  // step to step minus the pace
  int stalls = 0;   // a turn key came late and the snake waited at a wall
  int64_t steps = 0;
  double cpuNs = 0;  // time on a CPU, all players of the group
  double waitNs = 0;  // runnable but waiting for a CPU
  double rssKiB = 0;  // per player
  double pssKiB = 0;
  int64_t wireBytes = 0;
  int64_t terminalBytes = 0;
  double CpuUsPerStep() const { return steps > 0 ? cpuNs / 1e3 / static_cast<double>(steps) : 0; }
};

struct PlayRun {
  std::vector<PlayGroup> groups;  // in the order the plans first name them
  double seconds = 0;
  double callerPercent = 0;  // the reader, of one core
  double othersPercent = 0;  // everything else on the machine, of all cores
  const PlayGroup* Find(PlayerKind kind, int pace) const;
};

// Starts the players, brings every door to its level, then measures a
// window of windowMs.
PlayRun RunPlayers(const std::vector<PlayerPlan>& plans, int windowMs);

// The machine's busy time over all cores, from /proc/stat.
int64_t MachineBusyNs();
