// The rules of play, pure like the key decoder: a level's cells, the
// snake, its direction, the food left and the points, moved on one step at
// a time by the key taken at that step (or none). No drawing, sleeping,
// clock or key reading: the play loop draws what a step reports, a replay
// steps it alone. Beside it the game's arithmetic around the levels (the
// pace, the bonus, the score) that play and replay share.
#pragma once
#include <cstdint>

#include "game/board.h"

// Raised whenever what a recorded game's keys lead to changes.
constexpr uint8_t kRulesVersion = 1;

// What a key does, whatever its code: a turn, the quit prompt's ESC, its
// answers, or nothing. Eight classes, so a record keeps one in 3 bits.
enum RulesKey : uint8_t {
  kRulesKeyOther = 0,
  kRulesKeyUp = 1,     // 8, E, the up arrow
  kRulesKeyDown = 2,   // 2, X, the down arrow
  kRulesKeyLeft = 3,   // 4, S, the left arrow
  kRulesKeyRight = 4,  // 6, D, the right arrow
  kRulesKeyEsc = 5,
  kRulesKeyYes = 6,
  kRulesKeyNo = 7,
  kRulesNoKey = 8,  // no key was taken at the step
};
constexpr int kRulesKeyClasses = 8;

// The class of a key code as the game reads it: a byte (upper-cased by
// code page 437's rule) or 256 times an extended key's scan code.
RulesKey RulesKeyOf(uint16_t code);

// A cell of the field: column 1-40, row 1-24.
struct RulesCell {
  uint8_t column;
  uint8_t row;
};

enum RulesWhat : uint8_t {
  kRulesStood,    // no direction yet, or a wall ahead: nothing to draw
  kRulesMoved,    // the head went on, the tail followed
  kRulesAte,      // the head went onto food: the tail stays
  kRulesCrashed,  // the head went into the snake (the tail still followed)
};

struct RulesStepped {
  RulesWhat what = kRulesStood;
  bool prompt = false;  // the key was ESC: the quit prompt is open
  RulesCell head{};     // where the head went
  RulesCell tail{};     // the cell the tail left (moved, crashed)
};

constexpr int kRulesStride = kBoardColumns + 2;  // a wall column each side
constexpr int kRulesCells = (kBoardRows + 2) * kRulesStride;
constexpr int kRulesRing = 1024;  // more than the field's 960 cells
static_assert(kBoardRows * kBoardColumns < kRulesRing, "the longest snake fits");

// One level in play. Plain data: a copy is a saved game.
struct RulesLevel {
  uint8_t cell[kRulesCells];   // the board's cell bytes, walls all round
  uint16_t snake[kRulesRing];  // cell indexes from the tail, a ring
  uint16_t tail;               // ring position of the tail
  uint16_t length;
  uint16_t head;      // cell index
  int16_t move;       // cell index step of the direction; 0: none yet
  int16_t foodLeft;
  int32_t points;     // 5 a food
  bool crashed;
  bool quit;          // Y at the quit prompt
  bool prompting;     // the quit prompt is open, waiting for Y or N
};

// The level as loaded (rows 1-24) with the snake's first cell at (2, 2)
// whatever was there, no direction and the food of the rows counted.
void RulesStart(RulesLevel& level, const BoardRow* rows);
// One step: the move in the direction held (a wall stops the snake, only
// running into itself crashes), then the key taken at this step, whose
// turn counts from the next step on.
RulesStepped RulesStep(RulesLevel& level, RulesKey key);
// A key taken while the quit prompt is open: Y and N close it (Y: quit),
// every other key is ignored. True when it closed.
bool RulesAnswer(RulesLevel& level, RulesKey key);
// Crashed, cleared (no food left) or quit: the level is over.
bool RulesEnded(const RulesLevel& level);
RulesCell RulesHead(const RulesLevel& level);
// The cell byte at (column, row), as the board would hold it.
uint8_t RulesCellAt(const RulesLevel& level, int column, int row);

// The pace in milliseconds a step of a level takes, the first level
// played being number 0: 100, 10 less each, never below 15.
int32_t RulesPaceOfLevel(int32_t levelsCleared);
// Any pace below 15 ms, zero and negative ones too, steps at 15.
int32_t RulesStepPace(int32_t pace);
// The time bonus of a cleared level: 6000000 div elapsed hundredths (a
// level cleared before the clock moved counts one hundredth).
int32_t RulesBonus(int32_t elapsed);
// The least elapsed hundredths a level of that many steps at that pace
// can have taken.
int64_t RulesLeastElapsed(int64_t steps, int32_t pace);
// Scores are 32-bit and wrap rather than overflow.
int32_t RulesAddScore(int32_t total, int32_t amount);
