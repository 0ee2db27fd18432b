// A caller played by the program itself: a whole real game in process, on
// the manual clock, in a door directory that holds its levels and
// screens. Before every step the player looks at the level through a core
// of its own (game/rules.h) kept in step with the game's, and queues the
// key for that step, the result box's key once a level is cleared, and
// the game-over key, a name and the hall of fame's key once it crashes.
// The game it leaves is the record the door wrote. Shared by the tests and
// the benchmarks; it resets the door's state in process as a test does
// and never ends the process itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PlayerGame {
  bool ended = false;            // the game went over into the hall of fame
  int32_t total = 0;             // the table's first entry
  int levelsCleared = 0;
  int64_t steps = 0;
  std::vector<uint8_t> record;   // the .tzr the game left ("" none)
  std::string recordPath;
};

// Keys one a step (and one for each result box), as the demonstration
// queues its line; once they are used up, none. No ESC among them: the
// quit prompt would wait for keys the player never queues.
PlayerGame PlayerPlayKeys(const std::string& dir, const std::string& keys, const std::string& name);
// Steers to the nearest food by breadth-first search around walls and its
// own body, another of the three nearest where that one leads into a trap
// (a plan made for each level as it starts); after `levels` cleared
// levels it turns back into itself.
PlayerGame PlayerPlayBot(const std::string& dir, int levels, const std::string& name);
