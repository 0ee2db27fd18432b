// Level play: the step loop, the crash animation, the quit prompt and the
// stopwatch.
#include "game/play.h"

#include "door/door.h"
#include "door/input.h"
#include "game/board.h"
#include "game/colours.h"
#include "sys/os.h"
#include "text/text.h"

constexpr int32_t kMinPace = 15;
constexpr int kTrailSize = 1000;
constexpr int32_t kHundredthsPerDay = 8640000;
constexpr int16_t kWarningRow = 25;  // below the playfield: nothing to cover
constexpr int16_t kPromptRow = 24;   // the quit question, over the playfield's last row

struct Cell {
  uint8_t column;
  uint8_t row;
};

// The time of day: in tests the manual clock's (sys/os.h).
int32_t ClockNow() {
  int h, m, s, c;
  OsTimeOfDay(h, m, s, c);
  return h * 360000 + m * 6000 + s * 100 + c;
}

int32_t ClockSince(int32_t stamp) {
  int32_t now = ClockNow();
  int32_t elapsed = now - stamp;
  if (now < stamp) elapsed += kHundredthsPerDay;
  return elapsed;
}

void CrashAnimation(int16_t column, int16_t row) {
  for (uint8_t color = kDarkGray; color <= kWhite; color++) {
    DoorSetColor(color);
    DoorGotoXY(column, row);
    DoorWrite(Text("OO"));
    OsSleep(50);
    DoorWrite(Text("\bo"));
    OsSleep(50);
    DoorWrite(Text("\b\boo"));
    OsSleep(50);
    DoorWrite(Text("\b\boO"));
    OsSleep(50);
    DoorWrite(Text("\b\bOO"));
    OsSleep(50);
  }
}

bool ConfirmQuit() {
  DoorGotoXY(1, kPromptRow);
  DoorSetColor(kColorPrompt);
  DoorWrite(Text("Do you really want do quit Tazvik (Y/N) ?"));
  DoorClrEol();
  uint8_t key;
  do {
    uint16_t code = DoorReadKeyCode();
    key = code < 256 ? UpCaseChar(static_cast<uint8_t>(code)) : 0;
  } while (key != 'Y' && key != 'N' && !DoorAborted());
  DoorGotoXY(1, kPromptRow);
  DoorSetColor(kColorField);
  DrawBoardRow(BoardRowAt(kPromptRow));
  return key == 'Y';
}

// Extended keys (0 and a scan code) come as 256 times the scan code.
constexpr uint16_t kKeyUp = 72 * 256;
constexpr uint16_t kKeyDown = 80 * 256;
constexpr uint16_t kKeyLeft = 75 * 256;
constexpr uint16_t kKeyRight = 77 * 256;

// The keypad digit a key (upper case) or an arrow steers to, or 0.
static uint8_t KeyDirection(uint16_t key) {
  switch (key) {
    case kKeyUp:
      return '8';
    case kKeyDown:
      return '2';
    case kKeyLeft:
      return '4';
    case kKeyRight:
      return '6';
    case '8':
    case 'E':
      return '8';
    case '2':
    case 'X':
      return '2';
    case '4':
    case 'S':
      return '4';
    case '6':
    case 'D':
      return '6';
    default:
      return 0;
  }
}

static Cell Neighbour(Cell at, uint8_t direction) {
  int column = at.column, row = at.row;
  switch (direction) {
    case '8': row--; break;
    case '2': row++; break;
    case '4': column--; break;
    case '6': column++; break;
    default: break;
  }
  return {static_cast<uint8_t>(column), static_cast<uint8_t>(row)};
}

static void DrawAt(const Cell& cell, const char* text) {
  DoorGotoXY(static_cast<int16_t>(2 * cell.column - 1), cell.row);
  DoorWrite(Text(text));
}

// The caller's time running short, told on the row below the playfield;
// the snake's colour is set again for the step's drawing.
static void WarnTimeLeft() {
  int32_t minutes = DoorTakeTimeWarning();
  if (minutes == 0) return;
  Text text(NumberText(minutes));
  text.Append(minutes == 1 ? " minute left for this call" : " minutes left for this call");
  DoorGotoXY(1, kWarningRow);
  DoorSetColor(kColorWarning);
  DoorWrite(PadBlanks(text, 40));
  DoorSetColor(kColorSnake);
}

bool PlayLevel(int32_t pace, int32_t& points, int32_t& elapsed) {
  static Cell trail[kTrailSize];  // tail first, head last
  int count = 1;
  trail[0] = {2, 2};
  BoardSetCell(2, 2, kCellSnake);
  DoorGotoXY(3, 2);
  DoorSetColor(kColorSnake);
  DoorWrite(Text("{}"));

  int16_t foodLeft = 0;
  for (int r = 1; r <= kBoardRows; r++) {
    const BoardRow& row = BoardRowAt(r);
    for (int i = 0; i < row.len; i++) foodLeft += row.ch[i] == kCellFood;
  }
  Cell head = {2, 2};
  uint8_t direction = ' ';
  bool crashed = false;
  int32_t start = ClockNow();
  points = 0;
  if (pace < kMinPace) pace = kMinPace;
  DoorSetColor(kColorSnake);

  do {
    OsSleep(pace);
    DoorCheckTimeUp();
    WarnTimeLeft();
    Cell previous = head;
    if (direction != ' ') {
      Cell next = Neighbour(head, direction);
      // Outside the grid counts as wall, so a gap in a border stops the snake.
      if (BoardCell(next.column, next.row) != kCellWall) head = next;
    }
    DoorEndIfCallerGone();
    DoorCheckTimeUp();
    DoorTraceKeepUp();
    // Once the time is up DoorReadKey answers ESC: not a quit request.
    if (DoorKeysWaiting() > 0 && !DoorAborted()) {
      uint16_t key = DoorReadKeyCode();
      if (key < 256) key = UpCaseChar(static_cast<uint8_t>(key));
      if (uint8_t turn = KeyDirection(key)) {
        direction = turn;
      } else if (key == kEsc) {
        // An abort raised by the input side while the prompt waited stays raised.
        if (ConfirmQuit()) DoorSetAbort(true);
        DoorSetColor(kColorSnake);
      }
    } else {
      // A caller who walked away must not hold the node with a snake at rest.
      DoorCheckIdle();
    }
    if (head.column == previous.column && head.row == previous.row) continue;

    DrawAt(head, "{}");
    uint8_t cell = BoardCell(head.column, head.row);
    if (cell == kCellSnake) {
      crashed = true;
      // Keys pressed in panic during the animation must not dismiss the
      // game-over box unseen or fill the name.
      DoorEndIfCallerGone();
      DoorCheckTimeUp();
      int16_t typedBefore = DoorKeysWaiting();
      CrashAnimation(static_cast<int16_t>(2 * head.column - 1), head.row);
      DoorDropKeysAfter(typedBefore);
    }
    if (cell == kCellFood) {
      foodLeft--;
      count++;
      points += 5;
    } else {
      Cell tail = trail[0];
      DrawAt(tail, "  ");
      BoardSetCell(tail.column, tail.row, kCellOpen);
      memmove(trail, trail + 1, sizeof(Cell) * static_cast<size_t>(count - 1));
    }
    BoardSetCell(head.column, head.row, kCellSnake);
    trail[count - 1] = head;
  } while (!crashed && foodLeft != 0 && !DoorAborted());

  elapsed = ClockSince(start);
  return crashed;
}
