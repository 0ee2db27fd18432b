// The rules of play on a field with a border of walls, so that a move
// never leaves the array: cell index = row * stride + column.
#include "game/rules.h"

#include <cstring>

#include "text/codes.h"
#include "text/text.h"

// Plays one level as plain state and does the arithmetic around levels. RulesStart lays out the
// field, then RulesStep is called once a step with a key or none. When a step reports the prompt,
// keys go to RulesAnswer until it closes, and RulesEnded tells whether to go on. The snake is kept
// twice, as cell bytes for the crash test and as a ring of cell indexes for finding the tail, and
// a step must change both together.
constexpr int32_t kMinPace = 15;
constexpr int32_t kStartPace = 100;
constexpr int32_t kPaceStep = 10;
constexpr int32_t kBonusBase = 6000000;
constexpr uint16_t kRingMask = kRulesRing - 1;
static_assert((kRulesRing & kRingMask) == 0, "the ring wraps by a mask");

// Extended keys (0 and a scan code) come as 256 times the scan code.
constexpr uint16_t kKeyUp = 72 * 256;
constexpr uint16_t kKeyDown = 80 * 256;
constexpr uint16_t kKeyLeft = 75 * 256;
constexpr uint16_t kKeyRight = 77 * 256;

RulesKey RulesKeyOf(uint16_t code) {
  switch (code) {
    case kKeyUp: return kRulesKeyUp;
    case kKeyDown: return kRulesKeyDown;
    case kKeyLeft: return kRulesKeyLeft;
    case kKeyRight: return kRulesKeyRight;
    default: break;
  }
  // Must come before the cast to a byte: code 312 would otherwise be cut to 56, the '8', and turn
  // the snake up.
  if (code >= 256) return kRulesKeyOther;
  switch (UpCaseChar(static_cast<uint8_t>(code))) {
    case '8':
    case 'E': return kRulesKeyUp;
    case '2':
    case 'X': return kRulesKeyDown;
    case '4':
    case 'S': return kRulesKeyLeft;
    case '6':
    case 'D': return kRulesKeyRight;
    case kEsc: return kRulesKeyEsc;
    case 'Y': return kRulesKeyYes;
    case 'N': return kRulesKeyNo;
    default: return kRulesKeyOther;
  }
}

static constexpr uint16_t IndexOf(int column, int row) { return static_cast<uint16_t>(row * kRulesStride + column); }

static RulesCell CellOf(uint16_t index) {
  return {static_cast<uint8_t>(index % kRulesStride), static_cast<uint8_t>(index / kRulesStride)};
}

void RulesStart(RulesLevel& level, const BoardRow* rows) {
  // Walls go everywhere first; the rows copied next leave the border standing, which is what keeps
  // head + move inside the array.
  memset(level.cell, kCellWall, sizeof level.cell);
  for (int r = 1; r <= kBoardRows; r++) {
    memcpy(level.cell + IndexOf(1, r), rows[r - 1].ch, kBoardColumns);
  }
  level.head = IndexOf(2, 2);
  level.cell[level.head] = kCellSnake;
  level.snake[0] = level.head;
  level.tail = 0;
  level.length = 1;
  level.move = 0;
  // Food past a row's length is no food of the level's.
  level.foodLeft = 0;
  // Counted after the snake's first cell is set, so food that lay at (2, 2) is not waited for.
  for (int r = 1; r <= kBoardRows; r++) {
    const uint8_t* row = level.cell + IndexOf(1, r);
    for (int i = 0; i < rows[r - 1].len; i++) level.foodLeft += row[i] == kCellFood;
  }
  level.points = 0;
  level.crashed = false;
  level.quit = false;
  level.prompting = false;
}

RulesStepped RulesStep(RulesLevel& level, RulesKey key) {
  RulesStepped out;
  uint16_t head = level.head;
  if (level.move != 0) {
    uint16_t next = static_cast<uint16_t>(head + level.move);
    // A wall leaves head as it was, and the step ends further down as kRulesStood.
    if (level.cell[next] != kCellWall) head = next;
  }
  // The key is applied after the move was worked out, so a turn shows from the next step.
  // Reversing is not refused: a snake of two cells that turns back runs into its own tail and
  // crashes.
  switch (key) {
    case kRulesKeyUp: level.move = -kRulesStride; break;
    case kRulesKeyDown: level.move = kRulesStride; break;
    case kRulesKeyLeft: level.move = -1; break;
    case kRulesKeyRight: level.move = 1; break;
    case kRulesKeyEsc:
      level.prompting = true;
      out.prompt = true;
      break;
    default: break;
  }
  if (head == level.head) return out;

  level.head = head;
  out.head = CellOf(head);
  const uint8_t cell = level.cell[head];
  if (cell == kCellFood) {
    out.what = kRulesAte;
    level.foodLeft--;
    level.length++;
    level.points += 5;
  } else {
    // The crash test read the cell before the tail moved: entering the
    // cell the tail is leaving is a crash too.
    out.what = cell == kCellSnake ? kRulesCrashed : kRulesMoved;
    level.crashed = cell == kCellSnake;
    const uint16_t tail = level.snake[level.tail];
    out.tail = CellOf(tail);
    // Opened before the head's cell is marked: when the head enters the tail's cell, that cell
    // must end up as snake.
    level.cell[tail] = kCellOpen;
    level.tail = (level.tail + 1) & kRingMask;
  }
  level.cell[head] = kCellSnake;
  // The slot after the old head in both cases. From tail 0 and length 1, eating gives length 2 and
  // slot 1; moving gives tail 1, length 1 and slot 1 again.
  level.snake[(level.tail + level.length - 1) & kRingMask] = head;
  return out;
}

bool RulesAnswer(RulesLevel& level, RulesKey key) {
  if (key != kRulesKeyYes && key != kRulesKeyNo) return false;
  level.quit = key == kRulesKeyYes;
  level.prompting = false;
  return true;
}

bool RulesEnded(const RulesLevel& level) { return level.crashed || level.foodLeft == 0 || level.quit; }

RulesCell RulesHead(const RulesLevel& level) { return CellOf(level.head); }

uint8_t RulesCellAt(const RulesLevel& level, int column, int row) {
  if (column < 1 || column > kBoardColumns || row < 1 || row > kBoardRows) return kCellWall;
  return level.cell[IndexOf(column, row)];
}

int32_t RulesPaceOfLevel(int32_t levelsCleared) {
  // Worked in 64 bits so that a large count cannot overflow. After 8 levels the pace is 20; after
  // 9 it would be 10 and is held at 15.
  int64_t pace = kStartPace - static_cast<int64_t>(kPaceStep) * levelsCleared;
  return pace < kMinPace ? kMinPace : static_cast<int32_t>(pace);
}

int32_t RulesStepPace(int32_t pace) { return pace < kMinPace ? kMinPace : pace; }

int32_t RulesBonus(int32_t elapsed) { return kBonusBase / (elapsed > 0 ? elapsed : 1); }

// Milliseconds become hundredths, rounded down: 7 steps at 15 ms are 105 ms and give 10.
int64_t RulesLeastElapsed(int64_t steps, int32_t pace) { return steps * pace / 10; }

int32_t RulesAddScore(int32_t total, int32_t amount) {
  // Added as unsigned, where wrapping is defined; a signed overflow would not be.
  return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(amount));
}
