// Paces come from the level sequence: foodless levels are cleared after
// one step, each lowering the pace by 10, so the level played at pace P
// follows (100 - P) / 10 of them (pace 15 after nine, 10 clamped to 15).
// On the field level the snake runs along row 2 from wall to wall; the
// caller's side turns it one cell before each wall, as a player would.
#include "bench/play.h"

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/driver.h"
#include "bench/stamped.h"

static const char* const kPressAnyKey = "Press any key...";

// How often the reader looks. The stamps do not depend on it; the turn
// keys do: one must reach the door within two steps at pace 15.
static constexpr long kReadTickUs = 2000;

enum Phase { kOpening, kLevels, kPlay, kGone };

struct Step {
  int64_t ns;      // the send stamp of the step's first write
  int16_t column;  // the head's cell column
};

struct Player {
  PlayerKind kind = kDoorStamped;
  Spawned proc;
  int conn = -1;  // our end of the connection
  std::string dir;
  int pace = 100;
  int empty = 0;  // foodless levels before the field
  Phase phase = kOpening;
  int presses = 0;
  StreamWatch watch;
  int64_t escNs = 0;  // stamp of the record that began the last sequence
  int heading = 0;    // +1 right, -1 left, as last steered
  std::vector<Step> steps;
  bool recording = false;  // counting bytes
  bool measured = false;   // stepping when the window began
  int64_t wireBytes = 0;
  int terminal = -1;  // pty master when the door draws on a local terminal
  int64_t terminalBytes = 0;
  ProcCpu before, after;
  int64_t windowStart = 0, windowEnd = 0;  // stamps' clock
};

static void SendKeys(Player& p, const char* keys) {
  // One write a key: on the stamped connection a record is one key.
  for (const char* k = keys; *k != 0; k++) {
    ssize_t ignored = write(p.conn, k, 1);
    (void)ignored;
  }
}

static void OnHead(Player& p) {
  int column = (p.watch.col + 1) / 2;
  if (p.phase == kLevels) {
    if (p.presses < p.empty || column != 2 || p.watch.row != 2) return;
    p.phase = kPlay;  // the field level has begun: start running right
    p.heading = 1;
    SendKeys(p, "6");
    return;
  }
  if (p.phase != kPlay) return;
  p.steps.push_back({p.escNs, static_cast<int16_t>(column)});
  if (p.kind == kFloor) return;  // it turns by itself
  if (column == 38 && p.heading > 0) {
    SendKeys(p, "4");
    p.heading = -1;
  } else if (column == 3 && p.heading < 0) {
    SendKeys(p, "6");
    p.heading = 1;
  }
}

static void OnBytes(Player& p, const uint8_t* bytes, size_t n, int64_t sentNs) {
  if (p.recording) p.wireBytes += static_cast<int64_t>(n);
  for (size_t i = 0; i < n; i++) {
    StreamEvent event = StreamFeed(p.watch, bytes[i]);
    if (bytes[i] == 0x1B && p.watch.state == 1) p.escNs = sentNs;
    switch (event) {
      case kEventHead:
        OnHead(p);
        break;
      case kEventPattern:
        if (p.phase == kLevels) {
          p.presses++;
          SendKeys(p, "k");
        }
        break;
      case kEventNone:
        break;
    }
  }
  if (p.phase == kOpening) {
    p.phase = kLevels;
    SendKeys(p, "k");
  }
}

static Player MakePlayer(const PlayerPlan& plan) {
  Player p;
  p.kind = plan.kind;
  p.pace = plan.pace;
  p.watch.pattern = kPressAnyKey;
  if (plan.kind == kFloor) {
    StampedPair pair = OpenStampedPair();
    p.proc = Spawn(TAZVIK_FLOOR, {"1", std::to_string(plan.pace)}, "/", false, pair.theirs, -1);
    close(pair.theirs);
    p.conn = pair.ours;
    p.phase = kPlay;
    return p;
  }
  p.empty = (100 - plan.pace + 9) / 10;
  p.dir = MakeTempDir();
  WriteRunDir(p.dir, p.empty, FieldLevel(true));
  if (plan.kind == kDoorStamped) {
    // Standard output is the connection: the door's handle 1, as a BBS
    // that runs doors on standard input and output hands it over.
    StampedPair pair = OpenStampedPair();
    p.proc = Spawn(TazvikBinary(), {"1"}, p.dir, false, pair.theirs, -1);
    close(pair.theirs);
    p.conn = pair.ours;
    return p;
  }
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int slave = -1;
  if (openpty(&p.terminal, &slave, nullptr, nullptr, &ws) != 0) {
    perror("openpty");
    exit(1);
  }
  fcntl(p.terminal, F_SETFL, O_NONBLOCK);
  p.proc = Spawn(TazvikBinary(), {"3"}, p.dir, true, slave, -1);
  close(slave);
  p.conn = p.proc.caller;
  return p;
}

// Descriptors are tagged: index * 2 for the connection, index * 2 + 1 for
// the terminal.
struct Pump {
  int epoll = -1;
  std::vector<Player>* players = nullptr;
};

static Pump OpenPump(std::vector<Player>& players) {
  Pump pump;
  pump.players = &players;
  pump.epoll = epoll_create1(EPOLL_CLOEXEC);
  for (size_t i = 0; i < players.size(); i++) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = i * 2;
    epoll_ctl(pump.epoll, EPOLL_CTL_ADD, players[i].conn, &ev);
    if (players[i].terminal >= 0) {
      ev.data.u64 = i * 2 + 1;
      epoll_ctl(pump.epoll, EPOLL_CTL_ADD, players[i].terminal, &ev);
    }
  }
  return pump;
}

// One read of one ready descriptor; false once it is gone.
static bool ReadOne(Player& p, bool terminal) {
  static uint8_t buf[65536];
  if (terminal || p.kind == kDoorOnTerminal) {
    int fd = terminal ? p.terminal : p.conn;
    ssize_t got = read(fd, buf, sizeof buf);
    if (got > 0) {
      if (!terminal) {
        OnBytes(p, buf, static_cast<size_t>(got), NowRealNs());
      } else if (p.recording) {
        p.terminalBytes += got;
      }
      return true;
    }
    return got < 0 && (errno == EAGAIN || errno == EINTR);
  }
  const StampedRecord* records = nullptr;
  int n = ReadStamped(p.conn, &records);
  for (int i = 0; i < n; i++) OnBytes(p, records[i].bytes, records[i].len, records[i].sentNs);
  return n >= 0;
}

// Reads every player until `done` holds or the time is up, looking every
// tick: a door's writes do not each wake the reader (and preempt the door
// mid-step), as a remote caller's would not.
template <typename Done>
static bool PumpUntil(Pump& pump, int64_t timeoutMs, Done done) {
  std::vector<Player>& players = *pump.players;
  int64_t end = NowNs() + timeoutMs * 1000000;
  static epoll_event events[1024];
  while (!done()) {
    if (NowNs() >= end) return false;
    int n = epoll_wait(pump.epoll, events, 1024, 0);
    if (n <= 0) {
      timespec pause{0, kReadTickUs * 1000L};
      nanosleep(&pause, nullptr);
      continue;
    }
    for (int e = 0; e < n; e++) {
      Player& p = players[events[e].data.u64 / 2];
      bool terminal = events[e].data.u64 % 2 == 1;
      if (!ReadOne(p, terminal)) {
        epoll_ctl(pump.epoll, EPOLL_CTL_DEL, terminal ? p.terminal : p.conn, nullptr);
        if (!terminal) p.phase = kGone;
      }
    }
  }
  return true;
}

static void StopAll(std::vector<Player>& players) {
  for (Player& p : players) kill(p.proc.pid, SIGTERM);
  int64_t end = NowNs() + 3000000000LL;
  for (Player& p : players) {
    while (waitpid(p.proc.pid, nullptr, WNOHANG) == 0) {
      if (NowNs() > end) {
        kill(p.proc.pid, SIGKILL);
        waitpid(p.proc.pid, nullptr, 0);
        break;
      }
      SleepMs(2);
    }
    close(p.conn);
    if (p.terminal >= 0) close(p.terminal);
    if (!p.dir.empty()) RemoveTree(p.dir);
  }
}

int64_t MachineBusyNs() {
  FILE* f = fopen("/proc/stat", "r");
  if (f == nullptr) return 0;
  unsigned long long v[8] = {};
  int got = fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                   &v[6], &v[7]);
  fclose(f);
  if (got != 8) return 0;
  // user nice system idle iowait irq softirq steal: all but idle and iowait
  unsigned long long busy = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
  return static_cast<int64_t>(busy * (1000000000ULL / static_cast<unsigned long long>(sysconf(_SC_CLK_TCK))));
}

const PlayGroup* PlayRun::Find(PlayerKind kind, int pace) const {
  for (const PlayGroup& g : groups) {
    if (g.kind == kind && g.pace == pace) return &g;
  }
  return nullptr;
}

// The steps stamped inside the player's window, into its group.
static void Gather(const Player& p, PlayGroup& g) {
  const Step* last = nullptr;
  for (const Step& s : p.steps) {
    if (s.ns < p.windowStart || s.ns > p.windowEnd) continue;
    g.steps++;
    if (last != nullptr) {
      double ms = static_cast<double>(s.ns - last->ns) / 1e6;
      bool atWall = last->column == 2 || last->column == 39;
      if (p.kind != kFloor && atWall && ms > 1.5 * p.pace) {
        g.stalls++;
      } else {
        g.overshootMs.push_back(ms - p.pace);
      }
    }
    last = &s;
  }
}

PlayRun RunPlayers(const std::vector<PlayerPlan>& plans, int windowMs) {
  std::vector<Player> players;
  players.reserve(plans.size());
  for (const PlayerPlan& s : plans) players.push_back(MakePlayer(s));
  Pump pump = OpenPump(players);
  auto allPlaying = [&] {
    for (const Player& p : players) {
      if (p.phase != kGone && (p.phase != kPlay || p.steps.size() < 3)) return false;
    }
    return true;
  };
  PumpUntil(pump, 20000 + static_cast<int64_t>(plans.size()) * 40, allPlaying);
  PumpUntil(pump, 500, [] { return false; });  // settle

  for (Player& p : players) {
    p.before = CpuOf(p.proc.pid);
    p.windowStart = NowRealNs();
    p.recording = p.phase == kPlay;
    p.measured = p.recording;
  }
  int64_t start = NowNs();
  int64_t busyBefore = MachineBusyNs();
  ProcCpu callerBefore = CpuOf(getpid());
  PumpUntil(pump, windowMs, [] { return false; });
  ProcCpu callerAfter = CpuOf(getpid());
  int64_t busyAfter = MachineBusyNs();
  for (Player& p : players) {
    p.after = CpuOf(p.proc.pid);
    p.windowEnd = NowRealNs();
    p.recording = false;
  }
  PlayRun run;
  run.seconds = static_cast<double>(NowNs() - start) / 1e9;
  PumpUntil(pump, 100, [] { return false; });  // what was sent before the window closed

  double oursNs = static_cast<double>(callerAfter.runNs - callerBefore.runNs);
  for (Player& p : players) {
    PlayGroup* g = nullptr;
    for (PlayGroup& each : run.groups) {
      if (each.kind == p.kind && each.pace == p.pace) g = &each;
    }
    if (g == nullptr) {
      run.groups.emplace_back();
      g = &run.groups.back();
      g->kind = p.kind;
      g->pace = p.pace;
    }
    g->players++;
    if (!p.measured || p.phase != kPlay) continue;
    g->reached++;
    double cpu = static_cast<double>(p.after.runNs - p.before.runNs);
    g->cpuNs += cpu;
    oursNs += cpu;
    g->waitNs += static_cast<double>(p.after.waitNs - p.before.waitNs);
    g->rssKiB += static_cast<double>(RssKiB(p.proc.pid));
    g->pssKiB += static_cast<double>(PssKiB(p.proc.pid));
    g->wireBytes += p.wireBytes;
    g->terminalBytes += p.terminalBytes;
    Gather(p, *g);
  }
  for (PlayGroup& g : run.groups) {
    if (g.reached == 0) continue;
    g.rssKiB /= g.reached;
    g.pssKiB /= g.reached;
  }
  double window = run.seconds * 1e9;
  run.callerPercent = static_cast<double>(callerAfter.runNs - callerBefore.runNs) / window * 100;
  double othersNs = static_cast<double>(busyAfter - busyBefore) - oursNs;
  run.othersPercent = othersNs > 0 ? othersNs / (window * static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN))) * 100 : 0;
  close(pump.epoll);
  StopAll(players);
  return run;
}
