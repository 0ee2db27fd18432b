// Our local game beside two other terminal snake games, each on an 80x25
// pseudo-terminal and steered round the same rectangle (30 cells right,
// 15 down, 30 left, 15 up): CPU per minute of play and bytes written to the
// terminal per step. A step is counted where the new head is drawn: "{}"
// for ours, "@" for the others.
//   tazvik 0   pace 100 (level 1); a turn key after every leg's steps
//   worm       moves one cell per key: a key every 100 ms
//   nsnake     moves by itself at its starting speed; wraps at the border
//              so no late turn can end the game
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/driver.h"

enum GameKind { kTazvik, kWorm, kNsnake };

struct Game {
  GameKind kind;
  const char* name;
  std::string binary;
  std::string glyph;        // drawn once per step at the new head
  const char* keys[4];      // right, down, left, up
  int legs[4];              // steps per leg of the rectangle
};

struct Played {
  bool ran = false;
  double seconds = 0;
  int64_t steps = 0;
  int64_t bytes = 0;
  int64_t cpuNs = 0;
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

// Plays one game for a warm-up and then the measured window.
static Played Play(const Game& g, int warmupMs, int windowMs, int nsnakeSpeed) {
  Played r;
  if (!Exists(g.binary)) return r;
  std::string dir = MakeTempDir();
  std::vector<std::string> env = {"TERM=xterm", "HOME=" + dir, "LINES=25", "COLUMNS=80"};
  if (g.kind == kTazvik) WriteRunDir(dir, 0, FieldLevel(true));
  if (g.kind == kNsnake) {
    std::string config = dir + "/.local/share/nsnake";
    std::string mk = "mkdir -p '" + config + "'";
    if (system(mk.c_str()) != 0) return r;
    WriteFile(config + "/settings.ini", Fmt(kNsnakeSettings, nsnakeSpeed));
  }
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    perror("openpty");
    exit(1);
  }
  std::vector<std::string> args;
  if (g.kind == kTazvik) args.push_back("0");
  Spawned s = Spawn(g.binary, args, dir, false, slave, slave, env);
  close(slave);
  fcntl(master, F_SETFL, O_NONBLOCK);

  // Into the game: our opening screen wants a key; nsnake's menu an Enter.
  SleepMs(500);
  if (g.kind == kTazvik) Send(master, "k");
  if (g.kind == kNsnake) Send(master, "\r");
  SleepMs(300);

  int leg = 0;
  int inLeg = 0;
  auto step = [&] {  // one step along the rectangle; the turn at a leg's end
    if (++inLeg < g.legs[leg]) return;
    inLeg = 0;
    leg = (leg + 1) % 4;
    Send(master, g.keys[leg]);
  };
  Send(master, g.keys[0]);
  size_t match = 0;
  int64_t start = NowNs();
  int64_t windowStart = 0;
  int64_t nextKey = start;
  int64_t rateGlyphs = 0;  // nsnake's head glyphs on its first leg
  int64_t firstGlyph = 0, lastGlyph = 0;
  double rate = 0;        // nsnake's steps per second, from its first leg
  int64_t clockSteps = 0;  // nsnake's steps in the window, by the clock
  ProcCpu before{};
  bool alive = true;
  char buf[65536];
  for (;;) {
    int64_t now = NowNs();
    if (windowStart == 0 && now - start >= static_cast<int64_t>(warmupMs) * 1000000) {
      windowStart = now;
      before = CpuOf(s.pid);
      if (rateGlyphs > 1) rate = static_cast<double>(rateGlyphs - 1) / (static_cast<double>(lastGlyph - firstGlyph) / 1e9);
      r.steps = 0;
      r.bytes = 0;
    }
    if (windowStart != 0 && now - windowStart >= static_cast<int64_t>(windowMs) * 1000000) break;
    if (waitpid(s.pid, nullptr, WNOHANG) == s.pid) {
      alive = false;
      break;
    }
    if (g.kind == kWorm && now >= nextKey) {  // one cell per key
      Send(master, g.keys[leg]);
      r.steps++;
      if (++inLeg == g.legs[leg]) {
        inLeg = 0;
        leg = (leg + 1) % 4;
      }
      nextKey += 100000000;
    }
    if (g.kind == kNsnake && windowStart != 0) {
      // Its vertical moves are drawn by scrolling a region, with no head
      // glyph to count: in the window its steps are counted by the clock.
      int64_t due = static_cast<int64_t>(static_cast<double>(now - windowStart) / 1e9 * rate);
      while (clockSteps < due) {
        clockSteps++;
        r.steps++;
        step();
      }
    }
    pollfd pfd{master, POLLIN, 0};
    poll(&pfd, 1, 5);
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) {
      r.bytes += n;
      for (ssize_t i = 0; i < n; i++) {
        if (buf[i] == g.glyph[match]) {
          match++;
        } else {
          match = buf[i] == g.glyph[0] ? 1 : 0;
        }
        if (match < g.glyph.size()) continue;
        match = 0;
        if (g.kind == kTazvik) {
          r.steps++;
          step();
        } else if (g.kind == kNsnake && windowStart == 0) {
          if (now - start >= 500000000) {  // the menu's art is past
            if (rateGlyphs++ == 0) firstGlyph = now;
            lastGlyph = now;
          }
          step();
        }
      }
    }
  }
  int64_t end = NowNs();
  if (alive) {
    r.cpuNs = CpuOf(s.pid).runNs - before.runNs;
    Stop(s.pid);
  } else {
    fprintf(stderr, "%s ended during the window\n", g.name);
  }
  close(master);
  RemoveTree(dir);
  r.ran = windowStart != 0;
  r.seconds = windowStart != 0 ? static_cast<double>(end - windowStart) / 1e9 : 0;
  return r;
}

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  setpriority(PRIO_PROCESS, 0, -10);
  int windowMs = argc > 1 ? atoi(argv[1]) : 15000;
  int nsnakeSpeed = argc > 2 ? atoi(argv[2]) : 8;
  const Game games[3] = {
      {kTazvik, "tazvik", TazvikBinary(), "{}", {"6", "2", "4", "8"}, {30, 15, 30, 15}},
      {kWorm, "worm", "/usr/games/worm", "@", {"l", "j", "h", "k"}, {30, 8, 30, 8}},
      {kNsnake, "nsnake", "/usr/games/nsnake", "@", {"\x1bOC", "\x1bOB", "\x1bOD", "\x1bOA"}, {30, 15, 30, 15}},
  };
  double cpuPerMin[3] = {0, 0, 0};
  double bytesPerStep[3] = {0, 0, 0};
  double stepsPerSecond[3] = {0, 0, 0};
  bool ran[3] = {false, false, false};
  for (int i = 0; i < 3; i++) {
    Played p = Play(games[i], 2000, windowMs, nsnakeSpeed);
    ran[i] = p.ran && p.steps > 0 && p.seconds > 0;
    if (!ran[i]) {
      fprintf(stderr, "%s: could not be measured (installed?)\n", games[i].name);
      continue;
    }
    cpuPerMin[i] = static_cast<double>(p.cpuNs) / 1e6 / p.seconds * 60;
    bytesPerStep[i] = static_cast<double>(p.bytes) / static_cast<double>(p.steps);
    stepsPerSecond[i] = static_cast<double>(p.steps) / p.seconds;
    fprintf(stderr, "%-7s %.1f s, %lld steps (%.1f/s), %lld bytes, CPU %.1f ms\n", games[i].name, p.seconds,
            static_cast<long long>(p.steps), stepsPerSecond[i], static_cast<long long>(p.bytes),
            static_cast<double>(p.cpuNs) / 1e6);
  }
  bool cpuLowest = ran[0] && ran[1] && ran[2] && cpuPerMin[0] < cpuPerMin[1] && cpuPerMin[0] < cpuPerMin[2];
  bool bytesLowest =
      ran[0] && ran[1] && ran[2] && bytesPerStep[0] < bytesPerStep[1] && bytesPerStep[0] < bytesPerStep[2];
  RowInfo("Side by side: steps per second (tazvik / worm / nsnake)",
          Fmt("%.1f / %.1f / %.1f", stepsPerSecond[0], stepsPerSecond[1], stepsPerSecond[2]));
  Row("Side by side: CPU per minute of play (tazvik / worm / nsnake)",
      Fmt("%.0f / %.0f / %.0f ms", cpuPerMin[0], cpuPerMin[1], cpuPerMin[2]), "tazvik lowest", cpuLowest);
  Row("Side by side: terminal bytes per step (tazvik / worm / nsnake)",
      Fmt("%.1f / %.1f / %.1f", bytesPerStep[0], bytesPerStep[1], bytesPerStep[2]), "tazvik lowest", bytesLowest);
  return 0;
}
