// The real door driven as a BBS drives it, on socketpairs read with epoll:
//   idle      CPU of a door waiting at the opening screen and of one whose
//             snake stands against a wall, 10 s each
//   latency   typed letter or backspace at the name prompt to its echo
//   startup   exec to the first byte; the opening key to the level
//   pace      head draw to head draw minus the pace, at 100, 50 and 15 ms
//   scale     N doors at pace 15 at once: pace, CPU and memory per door
//   local     bytes drawn on a local terminal per step against the wire's
//   signals   SIGTERM to the end of the process, waiting for a key and playing
// Paces come from the level sequence: foodless levels are cleared after
// one step, each lowering the pace by 10, so the level played at pace P
// follows (100 - P) / 10 of them (pace 15 after nine, 10 clamped to 15).
// On the field level the snake runs along row 2 from wall to wall; the
// caller's side turns it one cell before each wall, as a player would.
// Each figure is printed as a ROW line for run.sh.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/driver.h"

static const char* const kPressAnyKey = "Press any key...";

enum Phase { kOpening, kLevels, kPlay, kGone };

struct Player {
  Spawned proc;
  std::string dir;
  int pace = 100;
  int empty = 0;  // foodless levels before the field
  Phase phase = kOpening;
  int presses = 0;
  StreamWatch watch;
  int heading = 0;         // +1 right, -1 left, as last steered
  int lastColumn = 0;      // cell column of the last head draw
  int64_t lastHeadNs = 0;  // 0 until the snake has moved once
  int heads = 0;           // head draws since play began
  bool recording = false;
  std::vector<double> overshootMs;
  int stalls = 0;  // a turn key came late and the snake waited at a wall
  int64_t steps = 0;
  int64_t wireBytes = 0;
  int terminal = -1;  // pty master when the door draws on a local terminal
  int64_t terminalBytes = 0;
};

static void SendKeys(Player& p, const char* keys) {
  ssize_t ignored = write(p.proc.caller, keys, strlen(keys));
  (void)ignored;
}

static void OnHead(Player& p, int64_t now) {
  int column = (p.watch.col + 1) / 2;
  if (p.phase == kLevels) {
    if (p.presses < p.empty || column != 2 || p.watch.row != 2) return;
    p.phase = kPlay;  // the field level has begun: start running right
    p.heading = 1;
    p.lastColumn = column;
    SendKeys(p, "6");
    return;
  }
  if (p.phase != kPlay) return;
  p.heads++;
  if (p.lastHeadNs != 0 && p.recording) {
    double ms = static_cast<double>(now - p.lastHeadNs) / 1e6;
    bool atWall = p.lastColumn == 2 || p.lastColumn == 39;
    if (atWall && ms > 1.5 * p.pace) {
      p.stalls++;
    } else {
      p.overshootMs.push_back(ms - p.pace);
    }
    p.steps++;
  }
  p.lastHeadNs = now;
  p.lastColumn = column;
  if (column == 38 && p.heading > 0) {
    SendKeys(p, "4");
    p.heading = -1;
  } else if (column == 3 && p.heading < 0) {
    SendKeys(p, "6");
    p.heading = 1;
  }
}

static void OnBytes(Player& p, const uint8_t* bytes, ssize_t n, int64_t now) {
  if (p.recording) p.wireBytes += n;
  for (ssize_t i = 0; i < n; i++) {
    switch (StreamFeed(p.watch, bytes[i])) {
      case kEventHead:
        OnHead(p, now);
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

static Player MakePlayer(int pace, bool onTerminal) {
  Player p;
  p.pace = pace;
  p.empty = (100 - pace + 9) / 10;
  p.dir = MakeTempDir();
  p.watch.pattern = kPressAnyKey;
  WriteRunDir(p.dir, p.empty, FieldLevel(true));
  int slave = -1;
  if (onTerminal) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&p.terminal, &slave, nullptr, nullptr, &ws) != 0) {
      perror("openpty");
      exit(1);
    }
    fcntl(p.terminal, F_SETFL, O_NONBLOCK);
  }
  p.proc = Spawn(TazvikBinary(), {"3"}, p.dir, true, slave, -1);
  if (slave >= 0) close(slave);
  return p;
}

// Reads every door until `done` holds or the time is up. Descriptors are
// tagged: index * 2 for the connection, index * 2 + 1 for the terminal.
// With pollUs set the reader looks every pollUs instead of sleeping in
// epoll_wait: many doors' writes then do not each wake it (and preempt the
// door mid-step), as a remote caller's would not; the head draws are then
// stamped to within pollUs.
struct Pump {
  int epoll = -1;
  std::vector<Player>* players = nullptr;
  int pollUs = 0;
};

static Pump OpenPump(std::vector<Player>& players) {
  Pump pump;
  pump.players = &players;
  pump.epoll = epoll_create1(EPOLL_CLOEXEC);
  for (size_t i = 0; i < players.size(); i++) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = i * 2;
    epoll_ctl(pump.epoll, EPOLL_CTL_ADD, players[i].proc.caller, &ev);
    if (players[i].terminal >= 0) {
      ev.data.u64 = i * 2 + 1;
      epoll_ctl(pump.epoll, EPOLL_CTL_ADD, players[i].terminal, &ev);
    }
  }
  return pump;
}

template <typename Done>
static bool PumpUntil(Pump& pump, int64_t timeoutMs, Done done) {
  std::vector<Player>& players = *pump.players;
  int64_t end = NowNs() + timeoutMs * 1000000;
  epoll_event events[256];
  uint8_t buf[65536];
  while (!done()) {
    if (NowNs() >= end) return false;
    int n = epoll_wait(pump.epoll, events, 256, pump.pollUs > 0 ? 0 : 5);
    if (pump.pollUs > 0 && n == 0) {
      timespec pause{0, pump.pollUs * 1000L};
      nanosleep(&pause, nullptr);
      continue;
    }
    int64_t now = NowNs();
    for (int e = 0; e < n; e++) {
      Player& p = players[events[e].data.u64 / 2];
      bool terminal = events[e].data.u64 % 2 == 1;
      int fd = terminal ? p.terminal : p.proc.caller;
      // One read per wake-up: what is left is reported again, and a read
      // that finds nothing is a system call the doors pay for on 2 cores.
      ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) {
        if (terminal) {
          if (p.recording) p.terminalBytes += got;
        } else {
          OnBytes(p, buf, got, now);
        }
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        epoll_ctl(pump.epoll, EPOLL_CTL_DEL, fd, nullptr);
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
    close(p.proc.caller);
    if (p.terminal >= 0) close(p.terminal);
    RemoveTree(p.dir);
  }
}

struct RunResult {
  int doors = 0;
  int reached = 0;  // doors that got to the field level in time
  std::vector<double> overshootMs;
  int stalls = 0;
  int64_t steps = 0;
  double cpuPercent = 0;  // per door, of one core
  double rssKiB = 0;      // per door
  double pssKiB = 0;
  int64_t wireBytes = 0;
  int64_t terminalBytes = 0;
  double callerPercent = 0;  // the caller's side, of one core
  double waitUsPerStep = 0;  // runnable doors waiting for a CPU, per step
};

// Doors at the given paces, one each, all brought to the field level, then
// a window; the figures are gathered per pace, in the order first given.
static std::vector<RunResult> RunDoors(const std::vector<int>& paces, int windowMs, bool onTerminal,
                                       int pollUs = 0) {
  std::vector<Player> players;
  players.reserve(paces.size());
  for (int pace : paces) players.push_back(MakePlayer(pace, onTerminal));
  Pump pump = OpenPump(players);
  pump.pollUs = pollUs;
  auto allPlaying = [&] {
    for (const Player& p : players) {
      if (p.phase != kGone && (p.phase != kPlay || p.heads < 3)) return false;
    }
    return true;
  };
  PumpUntil(pump, 20000 + static_cast<int64_t>(paces.size()) * 40, allPlaying);
  PumpUntil(pump, 500, [] { return false; });  // settle
  std::vector<ProcCpu> before;
  for (Player& p : players) {
    before.push_back(CpuOf(p.proc.pid));
    p.recording = p.phase == kPlay;
  }
  int64_t start = NowNs();
  ProcCpu callerBefore = CpuOf(getpid());
  PumpUntil(pump, windowMs, [] { return false; });
  double seconds = static_cast<double>(NowNs() - start) / 1e9;
  double callerPercent = static_cast<double>(CpuOf(getpid()).runNs - callerBefore.runNs) / (seconds * 1e9) * 100;

  std::vector<int> order;
  std::vector<RunResult> results;
  std::vector<double> cpuNs;
  std::vector<double> waitNs;
  for (size_t i = 0; i < players.size(); i++) {
    Player& p = players[i];
    p.recording = false;
    size_t k = 0;
    while (k < order.size() && order[k] != p.pace) k++;
    if (k == order.size()) {
      order.push_back(p.pace);
      results.emplace_back();
      cpuNs.push_back(0);
      waitNs.push_back(0);
    }
    RunResult& r = results[k];
    r.doors++;
    if (p.phase != kPlay) continue;
    r.reached++;
    ProcCpu after = CpuOf(p.proc.pid);
    cpuNs[k] += static_cast<double>(after.runNs - before[i].runNs);
    waitNs[k] += static_cast<double>(after.waitNs - before[i].waitNs);
    r.rssKiB += static_cast<double>(RssKiB(p.proc.pid));
    r.pssKiB += static_cast<double>(PssKiB(p.proc.pid));
    r.overshootMs.insert(r.overshootMs.end(), p.overshootMs.begin(), p.overshootMs.end());
    r.stalls += p.stalls;
    r.steps += p.steps;
    r.wireBytes += p.wireBytes;
    r.terminalBytes += p.terminalBytes;
  }
  for (size_t k = 0; k < results.size(); k++) {
    RunResult& r = results[k];
    if (r.reached == 0) continue;
    r.cpuPercent = cpuNs[k] / r.reached / (seconds * 1e9) * 100;
    r.rssKiB /= r.reached;
    r.pssKiB /= r.reached;
    r.callerPercent = callerPercent;
    if (r.steps > 0) r.waitUsPerStep = waitNs[k] / 1e3 / static_cast<double>(r.steps);
  }
  close(pump.epoll);
  StopAll(players);
  return results;
}

static bool PaceMet(const RunResult& r) {
  return r.reached == r.doors && !r.overshootMs.empty() && Percentile(r.overshootMs, 50) < 1.0 &&
         Percentile(r.overshootMs, 99) < 3.0;
}

// ------------------------------------------------------------ figures

// The three paces played at once, one door each, for a window long enough
// for a few hundred steps at pace 100 (three doors load the machine no
// more than one: see the scale figures).
static void Pace(int windowMs) {
  std::vector<RunResult> results = RunDoors({100, 50, 15}, windowMs, false);
  const int paces[3] = {100, 50, 15};
  for (int i = 0; i < 3; i++) {
    const RunResult& r = results[static_cast<size_t>(i)];
    fprintf(stderr,
            "pace %d: %zu steps, %d late turns, CPU %.3f%%, waited for a CPU %.1f us per step on average, "
            "overshoot p90 %.3f p99 %.3f max %.3f ms\n",
            paces[i], r.overshootMs.size(), r.stalls, r.cpuPercent, r.waitUsPerStep, Percentile(r.overshootMs, 90),
            Percentile(r.overshootMs, 99), Percentile(r.overshootMs, 100));
    Row(Fmt("Pace %d ms: overshoot median / p99 (%zu steps)", paces[i], r.overshootMs.size()),
        Fmt("%.3f / %.3f ms", Percentile(r.overshootMs, 50), Percentile(r.overshootMs, 99)), "< 1 / < 3 ms",
        PaceMet(r));
  }
}

static constexpr int kScalePollUs = 250;

// Every count is run, so the table shows where the pace gives way; the
// memory is the same at any count, the CPU per door grows with contention.
static void Scale(const std::vector<int>& counts, int windowMs) {
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = lim.rlim_max;
  setrlimit(RLIMIT_NOFILE, &lim);
  int largest = 0;
  double cpuAtLargest = 0;
  RunResult last;
  for (int n : counts) {
    RunResult r = RunDoors(std::vector<int>(static_cast<size_t>(n), 15), windowMs, false, kScalePollUs)[0];
    bool met = PaceMet(r);
    fprintf(stderr,
            "scale %4d doors: %d playing, overshoot median %.3f p99 %.3f ms over %zu steps, %d late turns, "
            "CPU %.2f%% per door (all doors %.0f%%), caller's side %.0f%%, waited for a CPU %.1f us per step, "
            "VmRSS %.0f KiB, Pss %.0f KiB\n",
            n, r.reached, Percentile(r.overshootMs, 50), Percentile(r.overshootMs, 99), r.overshootMs.size(),
            r.stalls, r.cpuPercent, r.cpuPercent * r.reached, r.callerPercent, r.waitUsPerStep, r.rssKiB, r.pssKiB);
    Row(Fmt("Scale %d doors at pace 15: overshoot median / p99", n),
        Fmt("%.3f / %.3f ms (%d playing, CPU %.2f%%/door)", Percentile(r.overshootMs, 50),
            Percentile(r.overshootMs, 99), r.reached, r.cpuPercent),
        "< 1 / < 3 ms", met);
    last = r;
    if (met && n > largest) {
      largest = n;
      cpuAtLargest = r.cpuPercent;
    }
  }
  Row("Scale: most doors at once with the pace kept", Fmt("%d", largest), ">= 500", largest >= 500);
  RowInfo(Fmt("Scale: CPU per door at pace 15 (%d doors)", largest), Fmt("%.2f%% of a core", cpuAtLargest));
  Row(Fmt("Scale: VmRSS per door (%d doors; Pss %.0f KiB)", last.doors, last.pssKiB), Fmt("%.0f KiB", last.rssKiB),
      "< 4096 KiB", last.rssKiB > 0 && last.rssKiB < 4096);
}

static void Local() {
  RunResult r = RunDoors({15}, 5000, true)[0];
  double wire = r.steps > 0 ? static_cast<double>(r.wireBytes) / static_cast<double>(r.steps) : 0;
  double local = r.steps > 0 ? static_cast<double>(r.terminalBytes) / static_cast<double>(r.steps) : 0;
  fprintf(stderr, "local: %lld steps, wire %lld bytes, terminal %lld bytes\n", static_cast<long long>(r.steps),
          static_cast<long long>(r.wireBytes), static_cast<long long>(r.terminalBytes));
  Row("Local drawing: terminal / wire bytes per step", Fmt("%.1f / %.1f = %.2fx", local, wire, wire > 0 ? local / wire : 0),
      "<= 2x", r.steps > 0 && local <= 2 * wire);
}

// Waits until the descriptor has bytes; the time they were seen, or 0.
static int64_t WaitReadable(int fd, int timeoutMs) {
  pollfd pfd{fd, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return 0;
  return NowNs();
}

static std::string ReadAvailable(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// Reads until the pattern has come (or the time is up).
static bool ReadUntil(int fd, const std::string& pattern, int timeoutMs) {
  std::string seen;
  int64_t end = NowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
  while (NowNs() < end) {
    if (WaitReadable(fd, 50) == 0) continue;
    seen += ReadAvailable(fd);
    if (seen.find(pattern) != std::string::npos) return true;
  }
  return false;
}

// Reads until the head is drawn at the screen position (or the time is up).
static bool ReadUntilHead(int fd, int col, int row, int timeoutMs) {
  StreamWatch w;
  int64_t end = NowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
  while (NowNs() < end) {
    if (WaitReadable(fd, 50) == 0) continue;
    for (char c : ReadAvailable(fd)) {
      if (StreamFeed(w, static_cast<uint8_t>(c)) == kEventHead && w.col == col && w.row == row) return true;
    }
  }
  return false;
}

static void Startup(int runs) {
  std::vector<double> startMs, keyMs;
  std::string dir = MakeTempDir();
  WriteRunDir(dir, 0, FieldLevel(true));
  for (int i = 0; i < runs; i++) {
    Spawned s = Spawn(TazvikBinary(), {"3"}, dir, true, -1, -1);
    int64_t first = WaitReadable(s.caller, 5000);
    if (first != 0) startMs.push_back(static_cast<double>(first - s.execNs) / 1e6);
    SleepMs(100);  // the opening screen is out and the door waits for a key
    ReadAvailable(s.caller);
    int64_t sent = NowNs();
    ssize_t ignored = write(s.caller, "k", 1);
    (void)ignored;
    int64_t answer = WaitReadable(s.caller, 5000);
    if (answer != 0) keyMs.push_back(static_cast<double>(answer - sent) / 1e6);
    Stop(s.pid);
    close(s.caller);
  }
  RemoveTree(dir);
  Row(Fmt("Start-up: exec to first byte, median / max (%d runs)", runs),
      Fmt("%.2f / %.2f ms", Percentile(startMs, 50), Percentile(startMs, 100)), "< 55 ms (50 pause + 5)",
      !startMs.empty() && Percentile(startMs, 50) < 55.0);
  Row(Fmt("Key latency: opening key to the level, median / p99 (%d)", runs),
      Fmt("%.3f / %.3f ms", Percentile(keyMs, 50), Percentile(keyMs, 99)), "median < 1 ms",
      !keyMs.empty() && Percentile(keyMs, 50) < 1.0);
}

static void Latency(int keys) {
  std::string dir = MakeTempDir();
  WriteRunDir(dir, 0, CrashLevel());
  Spawned s = Spawn(TazvikBinary(), {"3"}, dir, true, -1, -1);
  // Opening key; right onto the food at (3, 2); back into the own body;
  // the crash, the game-over box, then the hall of fame's name prompt.
  bool ok = ReadUntil(s.caller, "press a key", 5000);
  ssize_t ignored = write(s.caller, "k", 1);
  ok = ok && ReadUntilHead(s.caller, 3, 2, 5000);
  ignored = write(s.caller, "6", 1);
  ok = ok && ReadUntilHead(s.caller, 5, 2, 5000);
  ignored = write(s.caller, "4", 1);
  ok = ok && ReadUntil(s.caller, kPressAnyKey, 10000);
  ignored = write(s.caller, "k", 1);
  ok = ok && ReadUntil(s.caller, "Please enter your name : ", 5000);
  (void)ignored;
  std::vector<double> ms;
  for (int i = 0; ok && i < keys; i++) {
    SleepMs(3);  // a typist's gap: the door is back in its wait
    ReadAvailable(s.caller);
    char key = i % 2 == 0 ? static_cast<char>('a' + (i / 2) % 26) : '\b';
    size_t expect = key == '\b' ? 3 : 1;
    int64_t sent = NowNs();
    if (write(s.caller, &key, 1) != 1) break;
    int64_t answer = WaitReadable(s.caller, 5000);
    if (answer == 0) break;
    ms.push_back(static_cast<double>(answer - sent) / 1e6);
    std::string echo;
    while (echo.size() < expect && WaitReadable(s.caller, 1000) != 0) echo += ReadAvailable(s.caller);
  }
  Stop(s.pid);
  close(s.caller);
  RemoveTree(dir);
  if (!ok) fprintf(stderr, "latency: the name prompt was not reached\n");
  Row(Fmt("Key latency: key to its echo at the name prompt, median / p99 (%zu)", ms.size()),
      Fmt("%.3f / %.3f ms", Percentile(ms, 50), Percentile(ms, 99)), "median < 1 ms",
      ms.size() == static_cast<size_t>(keys) && Percentile(ms, 50) < 1.0);
}

static void IdleRow(const char* what, const ProcCpu& a, const ProcCpu& b, double seconds) {
  double percent = static_cast<double>(b.runNs - a.runNs) / (seconds * 1e9) * 100;
  double statPercent = static_cast<double>(b.ticksNs - a.ticksNs) / (seconds * 1e9) * 100;
  // /proc/PID/stat counts in 10 ms ticks, a tenth of the target over 10 s:
  // the scheduler's own nanosecond count decides, the ticks are shown.
  Row(Fmt("Idle: %s, CPU over %.0f s", what, seconds),
      Fmt("%.4f%% (stat ticks %.2f%%)", percent, statPercent), "< 0.1% of a core", percent < 0.1);
}

static void Idle(int seconds) {
  std::string dir = MakeTempDir();
  WriteRunDir(dir, 0, FieldLevel(true));
  Spawned s = Spawn(TazvikBinary(), {"3"}, dir, true, -1, -1);
  ReadUntil(s.caller, "press a key", 5000);
  SleepMs(200);
  ProcCpu a = CpuOf(s.pid);
  int64_t t0 = NowNs();
  SleepMs(seconds * 1000);
  ProcCpu b = CpuOf(s.pid);
  IdleRow("door at the opening screen", a, b, static_cast<double>(NowNs() - t0) / 1e9);

  ssize_t ignored = write(s.caller, "k", 1);
  ReadUntilHead(s.caller, 3, 2, 5000);
  ignored = write(s.caller, "8", 1);  // up, into the wall: the snake stands
  (void)ignored;
  SleepMs(500);
  ReadAvailable(s.caller);
  a = CpuOf(s.pid);
  t0 = NowNs();
  SleepMs(seconds * 1000);
  b = CpuOf(s.pid);
  bool still = ReadAvailable(s.caller).empty();
  IdleRow(still ? "snake against a wall at pace 100" : "snake against a wall (it moved!)", a, b,
          static_cast<double>(NowNs() - t0) / 1e9);
  Stop(s.pid);
  close(s.caller);
  RemoveTree(dir);
}

// SIGTERM to the door's end, as the BBS ends a node: the time until the
// process is gone, while it waits for a key and while a level runs.
static double SignalToEndMs(pid_t pid, bool& codeOne) {
  int64_t sent = NowNs();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  codeOne = codeOne && WIFEXITED(status) && WEXITSTATUS(status) == 1;
  return static_cast<double>(NowNs() - sent) / 1e6;
}

static void Signals(int runs) {
  std::string dir = MakeTempDir();
  WriteRunDir(dir, 0, FieldLevel(true));
  std::vector<double> waiting, playing;
  bool codeOne = true;
  for (int i = 0; i < runs; i++) {
    // Spread over the phases of the door's wait slices and pace sleeps.
    int offsetMs = 20 + (i * 37) % 100;
    Spawned s = Spawn(TazvikBinary(), {"3"}, dir, true, -1, -1);
    if (ReadUntil(s.caller, "press a key", 5000)) {
      SleepMs(offsetMs);
      waiting.push_back(SignalToEndMs(s.pid, codeOne));
    } else {
      Stop(s.pid);
    }
    close(s.caller);
    s = Spawn(TazvikBinary(), {"3"}, dir, true, -1, -1);
    ssize_t ignored = write(s.caller, "k", 1);
    (void)ignored;
    if (ReadUntilHead(s.caller, 3, 2, 5000)) {
      SleepMs(offsetMs);
      playing.push_back(SignalToEndMs(s.pid, codeOne));
    } else {
      Stop(s.pid);
    }
    close(s.caller);
  }
  RemoveTree(dir);
  if (!codeOne) fprintf(stderr, "signals: a door did not end with exit code 1\n");
  Row(Fmt("Signal: SIGTERM to the end, waiting for a key, median / max (%zu)", waiting.size()),
      Fmt("%.2f / %.2f ms", Percentile(waiting, 50), Percentile(waiting, 100)), "max < 100 ms",
      codeOne && waiting.size() == static_cast<size_t>(runs) && Percentile(waiting, 100) < 100.0);
  Row(Fmt("Signal: SIGTERM to the end, level at pace 100, median / max (%zu)", playing.size()),
      Fmt("%.2f / %.2f ms", Percentile(playing, 50), Percentile(playing, 100)), "max < 100 ms",
      codeOne && playing.size() == static_cast<size_t>(runs) && Percentile(playing, 100) < 100.0);
}

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  // The caller's side stands for the network: it must not be what is slow.
  setpriority(PRIO_PROCESS, 0, -10);
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "idle") {
    Idle(argc > 2 ? atoi(argv[2]) : 10);
  } else if (what == "latency") {
    Latency(argc > 2 ? atoi(argv[2]) : 200);
  } else if (what == "startup") {
    Startup(argc > 2 ? atoi(argv[2]) : 20);
  } else if (what == "pace") {
    Pace(argc > 2 ? atoi(argv[2]) : 30000);
  } else if (what == "scale") {
    std::vector<int> counts;
    int windowMs = 5000;
    for (int i = 2; i < argc; i++) {
      if (strncmp(argv[i], "--window=", 9) == 0) {
        windowMs = atoi(argv[i] + 9);
      } else {
        counts.push_back(atoi(argv[i]));
      }
    }
    if (counts.empty()) counts = {50, 100, 200, 300, 500};
    Scale(counts, windowMs);
  } else if (what == "local") {
    Local();
  } else if (what == "signals") {
    Signals(argc > 2 ? atoi(argv[2]) : 20);
  } else {
    fprintf(stderr, "usage: %s idle [S]|latency [KEYS]|startup [RUNS]|pace [MS]|scale [N...] [--window=MS]|local|signals [RUNS]\n", argv[0]);
    return 2;
  }
  return 0;
}
