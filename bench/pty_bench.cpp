// Our local game beside two other terminal snake games, all three at once,
// each on an 80x25 pseudo-terminal whose screen libvterm keeps, driven at
// the same rate of steps and steered round the same rectangle (30 cells
// right, then down, left and up). A step is a move of the head on that
// screen, however the game draws it (a glyph, a scrolled region) and
// however its output is batched: the cells the head moved between two
// looks. Per step: CPU time and bytes written to the terminal; over
// several runs: the lowest, the median and the highest.
//   tazvik 0   pace 100 (level 1), so 10 steps a second less its own time;
//              a turn key at each corner
//   worm       one cell per key: a key every 100 ms
//   nsnake     moves by itself; its speed setting 8 is the one nearest 10
//              steps a second (6: 6.5, 7: 7.5, 8: 9.75, 9: 12.25); a turn
//              key at each corner; wraps at the border, so no late turn
//              can end it
//   tazvik-bench-pty [RUNS] [WINDOW_MS] [NSNAKE_SPEED]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/driver.h"

enum GameKind { kTazvik, kWorm, kNsnake };
constexpr int kGames = 3;
constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Game {
  GameKind kind;
  const char* name;
  std::string binary;
  const char* keys[4];  // right, down, left, up
  int width, height;    // of the rectangle, in steps
  int cellColumns;      // screen columns a step moves sideways
};

struct Session {
  const Game* game = nullptr;
  Spawned proc;
  int master = -1;
  std::string dir;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  bool seen = false;  // the head has been found
  int col = 0, row = 0;
  bool routed = false;  // the rectangle has begun
  int startCol = 0, startRow = 0;
  int leg = 0;  // 0 right, 1 down, 2 left, 3 up
  bool measuring = false;
  int64_t steps = 0;
  int64_t bytes = 0;
  ProcCpu before;
  int64_t cpuNs = 0;
  bool alive = true;
};

struct Figures {
  double stepsPerSecond = 0;
  double cpuUsPerStep = 0;
  double bytesPerStep = 0;
};

static const char* const kNsnakeSettings =
    "[screen]\ncenter_horizontal=1\ncenter_vertical=1\nborders=1\nfancy_borders=1\nouter_border=1\n\n"
    "[game]\nrandom_walls=0\nfruits_at_once=1\nteleport=1\nboard_scroll_delay=1000\nboard_scroll_up=0\n"
    "board_scroll_down=0\nboard_scroll_left=0\nboard_scroll_right=0\nstarting_speed=%d\nboard_size=2\n\n"
    "[input]\nleft=left\nright=right\nup=up\ndown=down\npause=p\nhelp=h\nquit=q\n";

static void Send(int fd, const char* keys) {
  ssize_t ignored = write(fd, keys, strlen(keys));
  (void)ignored;
}

static bool Exists(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

static uint32_t CellAt(VTermScreen* screen, int row, int col) {
  VTermScreenCell cell{};
  if (vterm_screen_get_cell(screen, VTermPos{row, col}, &cell) == 0) return 0;
  return cell.chars[0];
}

// The head on the screen: "{}" for ours, "@" for the others.
static bool FindHead(Session& s) {
  for (int row = 0; row < kRows; row++) {
    for (int col = 0; col < kColumns; col++) {
      uint32_t c = CellAt(s.screen, row, col);
      bool head = s.game->kind == kTazvik ? c == '{' && CellAt(s.screen, row, col + 1) == '}' : c == '@';
      if (head) {
        s.col = col;
        s.row = row;
        return true;
      }
    }
  }
  return false;
}

// Whether the head has come to (or, after a late turn, gone past) the
// end of the current leg.
static bool LegDone(const Session& s) {
  switch (s.leg) {
    case 0:
      return s.col >= s.startCol + s.game->width * s.game->cellColumns;
    case 1:
      return s.row >= s.startRow + s.game->height;
    case 2:
      return s.col <= s.startCol;
    default:
      return s.row <= s.startRow;
  }
}

static bool Start(Session& s, const Game& g, int nsnakeSpeed) {
  s.game = &g;
  if (!Exists(g.binary)) return false;
  s.dir = MakeTempDir();
  std::vector<std::string> env = {"TERM=xterm", "HOME=" + s.dir, "LINES=25", "COLUMNS=80"};
  if (g.kind == kTazvik) WriteRunDir(s.dir, 0, FieldLevel(true));
  if (g.kind == kNsnake) {
    std::string config = s.dir + "/.local/share/nsnake";
    std::string mk = "mkdir -p '" + config + "'";
    if (system(mk.c_str()) != 0) return false;
    WriteFile(config + "/settings.ini", Fmt(kNsnakeSettings, nsnakeSpeed));
  }
  int slave = -1;
  winsize ws{};
  ws.ws_row = kRows;
  ws.ws_col = kColumns;
  if (openpty(&s.master, &slave, nullptr, nullptr, &ws) != 0) {
    perror("openpty");
    exit(1);
  }
  std::vector<std::string> args;
  if (g.kind == kTazvik) args.push_back("0");
  s.proc = Spawn(g.binary, args, s.dir, false, slave, slave, env);
  close(slave);
  fcntl(s.master, F_SETFL, O_NONBLOCK);
  s.vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(s.vt, 0);
  s.screen = vterm_obtain_screen(s.vt);
  vterm_screen_reset(s.screen, 1);
  return true;
}

// Feeds what the game wrote; counts the head's moves and turns it at the
// rectangle's corners.
static void Take(Session& s) {
  static char buf[65536];
  ssize_t n;
  bool any = false;
  while ((n = read(s.master, buf, sizeof buf)) > 0) {
    vterm_input_write(s.vt, buf, static_cast<size_t>(n));
    if (s.measuring) s.bytes += n;
    any = true;
  }
  if (!any) return;
  int col = s.col, row = s.row;
  bool was = s.seen;
  if (!FindHead(s)) return;
  s.seen = true;
  if (!was || (col == s.col && row == s.row)) return;
  int moved = abs(s.col - col) / s.game->cellColumns + abs(s.row - row);
  if (moved > 3) moved = 1;  // through the border to the other side
  if (s.measuring) s.steps += moved;
  if (!s.routed || s.game->kind == kWorm) return;
  if (LegDone(s)) {
    s.leg = (s.leg + 1) % 4;
    Send(s.master, s.game->keys[s.leg]);
  }
}

static void Finish(Session& s) {
  if (s.proc.pid > 0) {
    if (waitpid(s.proc.pid, nullptr, WNOHANG) == 0) Stop(s.proc.pid);
  }
  if (s.master >= 0) close(s.master);
  if (s.vt != nullptr) vterm_free(s.vt);
  if (!s.dir.empty()) RemoveTree(s.dir);
}

// One run: the three games at once, into play, on their rectangles, then
// the window.
static void RunOnce(const Game* games, int windowMs, int nsnakeSpeed, Figures* out, bool* ran) {
  Session sessions[kGames];
  for (int i = 0; i < kGames; i++) ran[i] = Start(sessions[i], games[i], nsnakeSpeed);
  const int64_t begin = NowNs();
  const int64_t enterAt = begin + 500000000LL;  // past our opening screen and nsnake's menu
  const int64_t routeAt = begin + 1000000000LL;
  const int64_t windowAt = begin + 2000000000LL;
  const int64_t endAt = windowAt + static_cast<int64_t>(windowMs) * 1000000;
  bool entered = false, routed = false, measuring = false;
  int64_t nextWormKey = 0;
  pollfd fds[kGames];
  for (;;) {
    int64_t now = NowNs();
    if (now >= endAt) break;
    if (!entered && now >= enterAt) {
      entered = true;
      for (Session& s : sessions) {
        if (s.master < 0) continue;
        if (s.game->kind == kTazvik) Send(s.master, "k");
        if (s.game->kind == kNsnake) Send(s.master, "\r");
      }
    }
    if (!routed && now >= routeAt) {
      routed = true;
      for (Session& s : sessions) {
        if (s.master < 0 || !s.seen) continue;
        s.routed = true;
        s.startCol = s.col;
        s.startRow = s.row;
        Send(s.master, s.game->keys[0]);
      }
      nextWormKey = now + 100000000LL;
    }
    if (!measuring && now >= windowAt) {
      measuring = true;
      for (Session& s : sessions) {
        if (s.proc.pid <= 0) continue;
        s.measuring = true;
        s.before = CpuOf(s.proc.pid);
      }
    }
    if (routed && now >= nextWormKey) {
      for (Session& s : sessions) {
        if (s.master < 0 || s.game->kind != kWorm || !s.routed) continue;
        if (LegDone(s)) s.leg = (s.leg + 1) % 4;
        Send(s.master, s.game->keys[s.leg]);
      }
      nextWormKey += 100000000LL;
    }
    for (int i = 0; i < kGames; i++) fds[i] = {sessions[i].master, POLLIN, 0};
    poll(fds, kGames, 2);
    for (int i = 0; i < kGames; i++) {
      if (sessions[i].master >= 0 && (fds[i].revents & POLLIN) != 0) Take(sessions[i]);
    }
    for (Session& s : sessions) {
      if (s.alive && s.proc.pid > 0 && waitpid(s.proc.pid, nullptr, WNOHANG) == s.proc.pid) {
        s.alive = false;
        s.proc.pid = -1;
        fprintf(stderr, "%s ended during the run\n", s.game->name);
      }
    }
  }
  double seconds = static_cast<double>(NowNs() - windowAt) / 1e9;
  for (int i = 0; i < kGames; i++) {
    Session& s = sessions[i];
    if (s.alive && s.proc.pid > 0) s.cpuNs = CpuOf(s.proc.pid).runNs - s.before.runNs;
    ran[i] = ran[i] && s.alive && s.routed && s.steps > 0;
    if (ran[i]) {
      out[i].stepsPerSecond = static_cast<double>(s.steps) / seconds;
      out[i].cpuUsPerStep = static_cast<double>(s.cpuNs) / 1e3 / static_cast<double>(s.steps);
      out[i].bytesPerStep = static_cast<double>(s.bytes) / static_cast<double>(s.steps);
    }
    fprintf(stderr, "  %-7s %s%.1f s, %lld steps (%.2f/s), %lld bytes, CPU %.2f ms\n", games[i].name,
            ran[i] ? "" : "(not measured) ", seconds, static_cast<long long>(s.steps),
            static_cast<double>(s.steps) / seconds, static_cast<long long>(s.bytes), static_cast<double>(s.cpuNs) / 1e6);
    Finish(s);
  }
}

static std::string Spread(const std::vector<double>& v, const char* format) {
  if (v.empty()) return "-";
  return Fmt(format, Percentile(v, 0)) + "/" + Fmt(format, Percentile(v, 50)) + "/" + Fmt(format, Percentile(v, 100));
}

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  setpriority(PRIO_PROCESS, 0, -10);
  int runs = argc > 1 ? atoi(argv[1]) : 5;
  int windowMs = argc > 2 ? atoi(argv[2]) : 8000;
  int nsnakeSpeed = argc > 3 ? atoi(argv[3]) : 8;
  if (runs < 1) runs = 1;
  const Game games[kGames] = {
      {kTazvik, "tazvik", TazvikBinary(), {"6", "2", "4", "8"}, 30, 15, 2},
      {kWorm, "worm", "/usr/games/worm", {"l", "j", "h", "k"}, 30, 8, 1},
      {kNsnake, "nsnake", "/usr/games/nsnake", {"\x1bOC", "\x1bOB", "\x1bOD", "\x1bOA"}, 30, 15, 1},
  };
  std::vector<double> rate[kGames], cpu[kGames], bytes[kGames];
  for (int r = 0; r < runs; r++) {
    fprintf(stderr, "side by side, run %d of %d:\n", r + 1, runs);
    Figures f[kGames];
    bool ran[kGames];
    RunOnce(games, windowMs, nsnakeSpeed, f, ran);
    for (int i = 0; i < kGames; i++) {
      if (!ran[i]) continue;
      rate[i].push_back(f[i].stepsPerSecond);
      cpu[i].push_back(f[i].cpuUsPerStep);
      bytes[i].push_back(f[i].bytesPerStep);
    }
  }
  bool all = true;
  for (int i = 0; i < kGames; i++) {
    if (rate[i].empty()) {
      fprintf(stderr, "%s: could not be measured (installed?)\n", games[i].name);
      all = false;
    }
  }
  auto lowest = [&](std::vector<double>* v) {
    return all && Percentile(v[0], 50) < Percentile(v[1], 50) && Percentile(v[0], 50) < Percentile(v[2], 50);
  };
  std::string n = Fmt("%d runs", runs);
  RowInfo("Side by side: steps per second, min/median/max of " + n + " (tazvik; worm; nsnake)",
          Spread(rate[0], "%.1f") + "; " + Spread(rate[1], "%.1f") + "; " + Spread(rate[2], "%.1f"));
  Row("Side by side: CPU us per step, min/median/max (tazvik; worm; nsnake)",
      Spread(cpu[0], "%.0f") + "; " + Spread(cpu[1], "%.0f") + "; " + Spread(cpu[2], "%.0f"), "tazvik lowest",
      lowest(cpu));
  Row("Side by side: terminal bytes per step, min/median/max (tazvik; worm; nsnake)",
      Spread(bytes[0], "%.1f") + "; " + Spread(bytes[1], "%.1f") + "; " + Spread(bytes[2], "%.1f"), "tazvik lowest",
      lowest(bytes));
  return 0;
}
