// Records and their re-play, from whole games the program plays itself
// (tests/support/player): the bot through the ten shipped levels, and the
// shipped demonstration's keys played as a real game.
//   re-play speed: steps re-played by the rules alone per second of one
//                  core's time (the level files read beforehand), and the
//                  whole re-check with the files read and hashed
//   record size:   bytes per key taken and per 1,000 steps
// Each figure is printed as a ROW line for run.sh.
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/driver.h"
#include "game/record.h"
#include "game/replay.h"
#include "sys/textfile.h"
#include "tests/support/player.h"

static constexpr double kStepsPerSecondTarget = 20e6;
static constexpr int64_t kTwoHoursAtPace15 = 480000;

static int64_t CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A door directory of the shipped files.
static std::string ShippedDir() {
  std::string dir = MakeTempDir();
  for (const auto& entry : std::filesystem::directory_iterator(TAZVIK_CONTENT)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Tazvik.", 0) == 0) std::filesystem::copy_file(entry.path(), dir + "/" + name);
  }
  return dir;
}

struct Game {
  const char* what = "";
  PlayerGame played;
  GameRecord record;
  int64_t keys = 0;
};

static bool Read(Game& g) {
  std::string why;
  if (!RecordRead(g.played.record.data(), g.played.record.size(), g.record, why)) {
    fprintf(stderr, "%s: %s\n", g.what, why.c_str());
    return false;
  }
  for (const RecordLevel& level : g.record.levels) g.keys += level.keyCount;
  return true;
}

// The rules alone over every level, again and again for a second of CPU.
static double StepsPerSecond(const Game& g, const std::string& dir, int64_t& steps) {
  std::vector<std::vector<BoardRow>> rows;
  for (const RecordLevel& level : g.record.levels) {
    rows.emplace_back(kBoardRows);
    RtFile file;
    if (!RtOpenRead(file, (dir + "/Tazvik." + std::to_string(level.file)).c_str())) return 0;
    BoardReadInto(file, rows.back().data());
    RtClose(file);
  }
  steps = 0;
  int64_t start = CpuNs(), spent = 0;
  ReplayRun run;
  while (spent < 1000000000) {
    for (size_t i = 0; i < g.record.levels.size(); i++) {
      ReplayLevelMoves(g.record, g.record.levels[i], rows[i].data(), run);
      steps += run.steps;
    }
    spent = CpuNs() - start;
  }
  return static_cast<double>(steps) / (static_cast<double>(spent) / 1e9);
}

int main() {
  const std::string botDir = ShippedDir(), demoDir = ShippedDir();
  std::string line;
  {
    FILE* f = fopen((std::string(TAZVIK_CONTENT) + "/Tazvik.Rec").c_str(), "rb");
    char buf[512] = {};
    size_t n = f != nullptr ? fread(buf, 1, sizeof buf - 1, f) : 0;
    if (f != nullptr) fclose(f);
    line.assign(buf, n);
    line = line.substr(0, line.find('\r'));
  }
  Game bot, demo;
  bot.what = "the bot's ten levels";
  bot.played = PlayerPlayBot(botDir, 10, "Bot");
  demo.what = "the demonstration as a game";
  demo.played = PlayerPlayKeys(demoDir, line, "Demo");
  for (Game* g : {&bot, &demo}) {
    if (!g->played.ended || !Read(*g)) {
      fprintf(stderr, "%s: no game\n", g->what);
      return 1;
    }
    fprintf(stderr, "%s: %d levels cleared, %lld steps, %lld keys, %zu record bytes, total %d\n", g->what,
            g->played.levelsCleared, static_cast<long long>(g->played.steps), static_cast<long long>(g->keys),
            g->played.record.size(), g->played.total);
  }

  int64_t steps = 0;
  double rate = StepsPerSecond(bot, botDir, steps);
  Row(Fmt("Replay: steps a second, the rules alone, one core (%s, %lld steps a game)", bot.what,
          static_cast<long long>(bot.played.steps)),
      Fmt("%.1f M/s (a two-hour game at pace 15, %lld steps: %.1f ms)", rate / 1e6,
          static_cast<long long>(kTwoHoursAtPace15), kTwoHoursAtPace15 / rate * 1e3),
      ">= 20 M/s", rate >= kStepsPerSecondTarget);

  int64_t start = NowNs();
  constexpr int kChecks = 200;
  bool holds = true;
  for (int i = 0; i < kChecks; i++) holds = holds && ReplayRecord(bot.record, botDir).fault == kReplayHolds;
  double checkMs = static_cast<double>(NowNs() - start) / 1e6 / kChecks;
  RowInfo(Fmt("Replay: the whole re-check of %s, level files read and hashed", bot.what),
          Fmt("%.3f ms%s", checkMs, holds ? "" : " (DOES NOT HOLD)"));

  for (const Game* g : {&bot, &demo}) {
    const double bytes = static_cast<double>(g->played.record.size());
    const double perKey = g->keys > 0 ? bytes / static_cast<double>(g->keys) : 0;
    Row(Fmt("Record of %s: bytes per 1,000 steps (%zu bytes, %lld keys, %lld steps)", g->what,
            g->played.record.size(), static_cast<long long>(g->keys), static_cast<long long>(g->played.steps)),
        Fmt("%.0f (%.2f bytes a key taken, level headers included)", bytes * 1000 / static_cast<double>(g->played.steps),
            perKey),
        "<= 2 bytes a key", perKey > 0 && perKey <= 2.0);
  }
  RemoveTree(botDir);
  RemoveTree(demoDir);
  return 0;
}
