// The real door driven as a BBS drives it, on socketpairs:
//   idle      CPU of a door waiting at the opening screen and of one whose
//             snake stands against a wall, 10 s each
//   latency   typed letter or backspace at the name prompt to its echo
//   startup   exec to the first byte; the opening key to the level
//   pace      step to step minus the pace, at 100, 50 and 15 ms, and the
//             CPU of a step against the floor at the same pace
//   scale     N doors at pace 15 at once: pace, CPU per step against the
//             floor, memory per door
//   local     bytes drawn on a local terminal per step against the wire's
//   signals   SIGTERM to the end of the process, waiting for a key and playing
// Each figure is printed as a ROW line for run.sh.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
#include "bench/play.h"

static const char* const kPressAnyKey = "Press any key...";

// The floor's share that a door's step may add on top.
static constexpr double kStepCpuTarget = 1.25;

static bool PaceMet(const PlayGroup& g) {
  return g.reached == g.players && !g.overshootMs.empty() && Percentile(g.overshootMs, 50) < 1.0 &&
         Percentile(g.overshootMs, 99) < 3.0;
}

static double StepRatio(const PlayGroup& door, const PlayGroup& floor) {
  return floor.CpuUsPerStep() > 0 ? door.CpuUsPerStep() / floor.CpuUsPerStep() : 0;
}

static void LogGroup(const char* what, const PlayGroup& g) {
  fprintf(stderr,
          "%s pace %d: %d of %d stepping, %lld steps, %d late turns, CPU %.1f us per step, waited for a CPU "
          "%.1f us per step, overshoot median %.3f p90 %.3f p99 %.3f max %.3f ms\n",
          what, g.pace, g.reached, g.players, static_cast<long long>(g.steps), g.stalls, g.CpuUsPerStep(),
          g.steps > 0 ? g.waitNs / 1e3 / static_cast<double>(g.steps) : 0, Percentile(g.overshootMs, 50),
          Percentile(g.overshootMs, 90), Percentile(g.overshootMs, 99), Percentile(g.overshootMs, 100));
}

static const PlayGroup& GroupOf(const PlayRun& run, PlayerKind kind, int pace) {
  static const PlayGroup none;
  const PlayGroup* g = run.Find(kind, pace);
  return g != nullptr ? *g : none;
}

// ------------------------------------------------------------ figures

// The three paces played at once, three doors and three floors each (one
// of each is at the mercy of a single unlucky wake-up), for a window long
// enough for a few hundred steps at pace 100.
static void Pace(int windowMs) {
  const int paces[3] = {100, 50, 15};
  std::vector<PlayerPlan> plans;
  for (int pace : paces) {
    for (int i = 0; i < 3; i++) {
      plans.push_back({kDoorStamped, pace});
      plans.push_back({kFloor, pace});
    }
  }
  PlayRun run = RunPlayers(plans, windowMs);
  fprintf(stderr, "pace: %.1f s window, reader %.1f%% of a core, other processes %.0f%% of the cores\n", run.seconds,
          run.callerPercent, run.othersPercent);
  for (int pace : paces) {
    const PlayGroup& door = GroupOf(run, kDoorStamped, pace);
    const PlayGroup& floor = GroupOf(run, kFloor, pace);
    LogGroup("door ", door);
    LogGroup("floor", floor);
    Row(Fmt("Pace %d ms: overshoot median / p99 (%zu steps)", pace, door.overshootMs.size()),
        Fmt("%.3f / %.3f ms (floor %.3f / %.3f)", Percentile(door.overshootMs, 50), Percentile(door.overshootMs, 99),
            Percentile(floor.overshootMs, 50), Percentile(floor.overshootMs, 99)),
        "< 1 / < 3 ms", PaceMet(door));
  }
  for (int pace : paces) {
    const PlayGroup& door = GroupOf(run, kDoorStamped, pace);
    const PlayGroup& floor = GroupOf(run, kFloor, pace);
    double ratio = StepRatio(door, floor);
    Row(Fmt("Step CPU at pace %d: door / floor (a sleep and 4 writes)", pace),
        Fmt("%.1f / %.1f us = %.2fx", door.CpuUsPerStep(), floor.CpuUsPerStep(), ratio),
        Fmt("<= %.2fx", kStepCpuTarget), ratio > 0 && ratio <= kStepCpuTarget);
  }
}

// The 1-minute load average, for the figures that swing with it.
static std::string LoadNow() {
  FILE* f = fopen("/proc/loadavg", "r");
  double one = 0;
  if (f != nullptr) {
    if (fscanf(f, "%lf", &one) != 1) one = 0;
    fclose(f);
  }
  return Fmt("%.2f", one);
}

// Every count is run, so the table shows where the pace gives way. A few
// floors run beside the doors and share their lot on the machine.
static void Scale(const std::vector<int>& counts, int windowMs) {
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = lim.rlim_max;
  setrlimit(RLIMIT_NOFILE, &lim);
  int largest = 0;
  // With no count kept, the load before the first run stands beside the 0.
  std::string loadAtLargest = LoadNow();
  std::string othersAtLargest = "-";
  std::string ratioAtLargest = "-";
  PlayGroup last;
  for (int n : counts) {
    std::string load = LoadNow();
    std::vector<PlayerPlan> plans(static_cast<size_t>(n), PlayerPlan{kDoorStamped, 15});
    int floors = n / 50 > 2 ? n / 50 : 2;
    for (int i = 0; i < floors; i++) plans.push_back({kFloor, 15});
    PlayRun run = RunPlayers(plans, windowMs);
    const PlayGroup& door = GroupOf(run, kDoorStamped, 15);
    const PlayGroup& floor = GroupOf(run, kFloor, 15);
    double ratio = StepRatio(door, floor);
    bool met = PaceMet(door);
    fprintf(stderr,
            "scale %4d doors (load average %s before): reader %.0f%% of a core, other processes %.0f%% of the cores, "
            "VmRSS %.0f KiB, Pss %.0f KiB\n",
            n, load.c_str(), run.callerPercent, run.othersPercent, door.rssKiB, door.pssKiB);
    LogGroup("door ", door);
    LogGroup("floor", floor);
    Row(Fmt("Scale %d doors at pace 15: overshoot median / p99", n),
        Fmt("%.3f / %.3f ms (%d stepping; floor %.3f / %.3f; step CPU %.2fx floor; load %s)",
            Percentile(door.overshootMs, 50), Percentile(door.overshootMs, 99), door.reached,
            Percentile(floor.overshootMs, 50), Percentile(floor.overshootMs, 99), ratio, load.c_str()),
        "< 1 / < 3 ms", met);
    last = door;
    if (met && n > largest) {
      largest = n;
      loadAtLargest = load;
      othersAtLargest = Fmt("%.0f%%", run.othersPercent);
      // Where the floor alone, at this cost a step, would fill every core.
      double bound = floor.CpuUsPerStep() > 0 ? static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN)) * 1e6 /
                                                    (floor.CpuUsPerStep() * (1000.0 / 15))
                                              : 0;
      ratioAtLargest = Fmt("%.1f / %.1f us = %.2fx (the floor alone fills the cores at %.0f)", door.CpuUsPerStep(),
                           floor.CpuUsPerStep(), ratio, bound);
    }
  }
  Row("Scale: most doors at once with the pace kept",
      Fmt("%d (load average %s before; others %s of the cores)", largest, loadAtLargest.c_str(),
          othersAtLargest.c_str()),
      ">= 500", largest >= 500);
  RowInfo(Fmt("Scale: step CPU door / floor at pace 15 (%d doors)", largest), ratioAtLargest);
  Row(Fmt("Scale: VmRSS per door (%d doors; Pss %.0f KiB)", last.players, last.pssKiB), Fmt("%.0f KiB", last.rssKiB),
      "< 4096 KiB", last.rssKiB > 0 && last.rssKiB < 4096);
}

static void Local() {
  PlayRun run = RunPlayers({{kDoorOnTerminal, 15}}, 5000);
  const PlayGroup& g = GroupOf(run, kDoorOnTerminal, 15);
  double steps = static_cast<double>(g.steps);
  double wire = g.steps > 0 ? static_cast<double>(g.wireBytes) / steps : 0;
  double local = g.steps > 0 ? static_cast<double>(g.terminalBytes) / steps : 0;
  fprintf(stderr, "local: %lld steps, wire %lld bytes, terminal %lld bytes\n", static_cast<long long>(g.steps),
          static_cast<long long>(g.wireBytes), static_cast<long long>(g.terminalBytes));
  Row("Local drawing: terminal / wire bytes per step", Fmt("%.1f / %.1f = %.2fx", local, wire, wire > 0 ? local / wire : 0),
      "<= 2x", g.steps > 0 && local <= 2 * wire);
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
