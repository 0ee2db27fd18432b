// The program as a caller.
#include "tests/support/player.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "console/console.h"
#include "door/connection.h"
#include "door/door.h"
#include "door/input.h"
#include "door/mirror.h"
#include "game/board.h"
#include "game/flow.h"
#include "game/play.h"
#include "game/recording.h"
#include "game/rules.h"
#include "sys/exit.h"
#include "sys/os.h"

namespace {

enum Plan { kScript, kBot };

// The one game being played. Main thread only.
struct Player {
  Plan how = kScript;
  std::string keys;  // kScript: what is left to queue
  size_t next = 0;
  int levels = 0;    // kBot: cleared levels to play before the crash
  std::string ending;  // game-over key, name, Enter, the hall of fame's key
  RulesLevel level{};
  std::vector<int16_t> plan;  // kBot: the head's move at each step from the second
  int cleared = 0;
  int64_t steps = 0;
};
Player P;

uint8_t TurnKey(int16_t move) {
  if (move == -kRulesStride) return '8';
  if (move == kRulesStride) return '2';
  if (move == -1) return '4';
  return '6';
}

const int16_t kMoves[4] = {-kRulesStride, kRulesStride, -1, 1};

// The ways from the head to each food it can reach, nearest first, as
// their moves, around walls and the snake; a part of the snake counts
// free once it will have moved on (the i-th from the tail after i + 2
// moves, the crash test looking before the tail moves; no food is eaten
// on the way to the nearest).
std::vector<std::vector<int16_t>> WaysToFood(const RulesLevel& level, size_t most) {
  static int16_t part[kRulesCells];  // place from the tail, -1: not the snake
  static int32_t seen[kRulesCells];
  static uint16_t from[kRulesCells];
  static uint16_t queue[kRulesCells];
  for (int16_t& p : part) p = -1;
  for (int i = 0; i < level.length; i++) part[level.snake[(level.tail + i) & (kRulesRing - 1)]] = static_cast<int16_t>(i);
  for (int32_t& d : seen) d = -1;
  std::vector<std::vector<int16_t>> ways;
  size_t head = 0, tail = 0;
  queue[tail++] = level.head;
  seen[level.head] = 0;
  while (head < tail && ways.size() < most) {
    uint16_t at = queue[head++];
    for (int16_t m : kMoves) {
      uint16_t to = static_cast<uint16_t>(at + m);
      int32_t d = seen[at] + 1;
      if (seen[to] >= 0 || level.cell[to] == kCellWall) continue;
      // Too soon for this part of the snake: another way may come later.
      if (level.cell[to] == kCellSnake && (part[to] < 0 || part[to] + 2 > d)) continue;
      seen[to] = d;
      from[to] = at;
      if (level.cell[to] == kCellFood) {
        std::vector<int16_t> way;
        for (uint16_t c = to; c != level.head; c = from[c]) way.insert(way.begin(), static_cast<int16_t>(c - from[c]));
        ways.push_back(way);
      } else {
        queue[tail++] = to;
      }
    }
  }
  return ways;
}

// A way through the level's food from where it stands: the nearest food
// each time, another of the three nearest where that one leads into a
// trap (bounded). The moves, one a step, appended to `moves`.
bool ClearFrom(const RulesLevel& level, std::vector<int16_t>& moves, int& budget) {
  if (level.foodLeft == 0) return true;
  if (--budget < 0) return false;
  for (const std::vector<int16_t>& way : WaysToFood(level, 3)) {
    RulesLevel there = level;
    for (int16_t m : way) {
      there.move = m;
      RulesStep(there, kRulesNoKey);
    }
    if (there.crashed) continue;
    size_t before = moves.size();
    moves.insert(moves.end(), way.begin(), way.end());
    if (ClearFrom(there, moves, budget)) return true;
    moves.resize(before);
  }
  return false;
}

// The bot's key for this step: the turn its plan makes at the next.
int BotKey(int32_t step) {
  if (step == 1) {
    P.plan.clear();
    int budget = 20000;
    ClearFrom(P.level, P.plan, budget);
  }
  RulesLevel after = P.level;
  RulesStep(after, kRulesNoKey);
  if (RulesEnded(after)) return 0;
  int16_t move = 0;
  if (P.cleared >= P.levels && after.length >= 2) {
    move = static_cast<int16_t>(-after.move);  // into itself
  } else if (static_cast<size_t>(step - 1) < P.plan.size()) {
    move = P.plan[static_cast<size_t>(step - 1)];
  }
  if (move == 0 || move == after.move) return 0;
  return TurnKey(move);
}

int ScriptKey() { return P.next < P.keys.size() ? static_cast<uint8_t>(P.keys[P.next++]) : 0; }

// Before each step of the game: the key for it, and what comes after the
// level when this step ends it.
void BeforeStep(int32_t step) {
  if (step == 1) RulesStart(P.level, BoardRows());
  P.steps++;
  int key = P.how == kBot ? BotKey(step) : ScriptKey();
  RulesKey cls = key != 0 ? RulesKeyOf(static_cast<uint16_t>(key)) : kRulesNoKey;
  RulesStep(P.level, cls);
  Text queued;
  if (key != 0) queued.Append(static_cast<uint8_t>(key));
  if (RulesEnded(P.level)) {
    // The step must take a key of its own, so that those after it wait.
    if (queued.Empty()) queued.Append(static_cast<uint8_t>('.'));
    if (P.level.crashed) {
      queued.Append(P.ending.c_str());
    } else {
      int box = P.how == kScript ? ScriptKey() : ' ';
      queued.Append(static_cast<uint8_t>(box != 0 ? box : ' '));
      P.cleared++;
    }
  }
  if (!queued.Empty()) DoorStuffKeys(queued);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

PlayerGame Play(const std::string& dir, const std::string& name) {
  OsClockUseManual(10 * 3600000);
  RtResetForTest();
  ConsoleResetForTest();
  MirrorReset();
  DoorConnectionResetForTest();
  DoorOutputResetForTest();
  DoorResetForTest();
  RecordingResetForTest();
  DoorSetKeyTimeout(2000, true);
  P.ending = " " + name + "\r ";
  PlaySetStepHook(BeforeStep);
  char old[4096];
  if (getcwd(old, sizeof old) == nullptr) old[0] = 0;
  PlayerGame out;
  if (chdir(dir.c_str()) == 0) {
    DoorStuffKeys(Text(" "));
    RunGame(GameSetup{});
    if (chdir(old) != 0) perror(old);
  }
  PlaySetStepHook(nullptr);
  OsClockUseReal();
  out.ended = DoorEndNoted() == kDoorEndGameOver;
  out.levelsCleared = P.cleared;
  out.steps = P.steps;
  std::string table = ReadAll(dir + "/Tazvik.HiS");
  out.total = static_cast<int32_t>(strtol(table.c_str(), nullptr, 10));
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string f = e->d_name;
      if (f.size() == 68 && f.substr(64) == ".tzr") out.recordPath = dir + "/" + f;
    }
    closedir(d);
  }
  if (!out.recordPath.empty()) {
    std::string bytes = ReadAll(out.recordPath);
    out.record.assign(bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace

PlayerGame PlayerPlayKeys(const std::string& dir, const std::string& keys, const std::string& name) {
  P = Player{};
  P.how = kScript;
  P.keys = keys;
  return Play(dir, name);
}

PlayerGame PlayerPlayBot(const std::string& dir, int levels, const std::string& name) {
  P = Player{};
  P.how = kBot;
  P.levels = levels;
  return Play(dir, name);
}
