// The level checker.
#include "game/checker.h"

#include <dirent.h>

#include <cstdlib>
#include <map>

#include "console/console.h"
#include "door/door.h"
#include "door/mirror.h"
#include "game/board.h"
#include "game/screen.h"
#include "sys/runtime.h"

static std::string Cell(int column, int row) {
  return "column " + std::to_string(column) + ", row " + std::to_string(row);
}

// The level numbers present in dir, in order, with their file names.
static std::map<long, std::string> LevelFiles(const std::string& dir) {
  // Keyed by number, so "Tazvik.10" comes after "Tazvik.9"; CheckDirectory needs this rising order
  // to follow the sequence of play.
  std::map<long, std::string> levels;
  DIR* d = opendir(dir.c_str());
  if (!d) return levels;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.rfind("Tazvik.", 0) != 0 || name.size() == 7) continue;
    std::string digits = name.substr(7);
    // The game builds its names from a plain number and would never ask for "Tazvik.01". The size
    // test above ensures that there is a first digit to look at.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') continue;
    // The game counts levels in an int16_t, which never has more than five digits.
    if (digits.size() > 5) continue;
    levels[std::strtol(digits.c_str(), nullptr, 10)] = name;
  }
  closedir(d);
  return levels;
}

// Line lengths as the game reads them (capped at 255, like the game).
static std::vector<int> LineLengths(const std::string& path) {
  std::vector<int> lengths;
  RtFile file;
  if (!RtOpenRead(file, path.c_str())) return lengths;
  uint8_t line[255];
  while (!RtEof(file)) lengths.push_back(RtReadLine(file, line, 255));
  RtClose(file);
  return lengths;
}

// Checks one level; false when the game would reject it.
static bool CheckLevel(const std::string& path, const std::string& name, CheckReport& report) {
  // Measured in a separate pass because BoardRead cuts lines to 40 cells and stops after 24, so
  // the excess cannot be seen in the Board.
  std::vector<int> lengths = LineLengths(path);
  for (size_t i = 0; i < lengths.size() && i < kBoardRows; i++) {
    if (lengths[i] > kBoardColumns) {
      report.notes.push_back(name + ": line " + std::to_string(i + 1) + " has " +
                             (lengths[i] == 255 ? "255 or more" : std::to_string(lengths[i])) +
                             " characters; only the first 40 are used");
    }
  }
  if (lengths.size() > kBoardRows) {
    report.notes.push_back(name + ": has " + std::to_string(lengths.size()) + " lines; only the first 24 are used");
  }

  RtFile file;
  if (!RtOpenRead(file, path.c_str())) {
    report.problems.push_back(name + ": cannot be opened");
    return false;
  }
  // Fills the one shared Board, which the BoardCell calls below then read; no other level may be
  // loaded before this check is done.
  int lines = BoardRead(file);
  RtClose(file);
  if (lines < 3) {
    report.problems.push_back(name + ": has " + std::to_string(lines) +
                              (lines == 1 ? " line" : " lines") + "; the game rejects levels of fewer than 3 lines" +
                              (lines == 1 ? " (are its line ends CR or CR LF? LF alone does not end a line)" : ""));
    return false;
  }

  // Everything the snake can reach from its start cell.
  bool seen[kBoardRows + 2][kBoardColumns + 2] = {};
  // A cell is marked in seen when it is pushed, so it is pushed at most once: the 24 x 40 = 960
  // cells fit in the 26 x 42 = 1092 places.
  int stack[(kBoardRows + 2) * (kBoardColumns + 2)][2];
  int top = 0;
  stack[top][0] = 2;
  stack[top++][1] = 2;
  seen[2][2] = true;
  bool leaks = false;
  int leakColumn = 0, leakRow = 0;
  while (top > 0) {
    top--;
    int c = stack[top][0], r = stack[top][1];
    const int moves[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& m : moves) {
      int nc = c + m[0], nr = r + m[1];
      // Tested before BoardCell is asked, since that reports a wall outside the grid and would
      // hide the gap. An open cell at column 1, row 5 is a leak if the snake can get there; the
      // first one found is reported.
      if (nc < 1 || nc > kBoardColumns || nr < 1 || nr > kBoardRows) {
        if (!leaks) leakColumn = c, leakRow = r;
        leaks = true;  // the grid's edge is all that stops the snake here
        continue;
      }
      // Only walls stop the search. The NUL cells past a short line count as open, so a
      // 10-character row lets the snake through at columns 11 to 40.
      if (seen[nr][nc] || BoardCell(nc, nr) == kCellWall) continue;
      seen[nr][nc] = true;
      stack[top][0] = nc;
      stack[top++][1] = nr;
    }
  }
  if (leaks) {
    report.problems.push_back(name + ": the border has a gap: from the start the snake reaches " +
                              Cell(leakColumn, leakRow) + " at the edge of the 24x40 playfield");
  }

  int food = 0, unreachable = 0;
  std::string firstUnreachable;
  for (int r = 1; r <= kBoardRows; r++) {
    for (int c = 1; c <= Board[r - 1].len; c++) {
      // The start cell is left out, so a level whose only food lies there counts as having none.
      if (BoardCell(c, r) != kCellFood || (c == 2 && r == 2)) continue;
      food++;
      if (!seen[r][c]) {
        if (unreachable++ == 0) firstUnreachable = Cell(c, r);
      }
    }
  }
  if (BoardCell(2, 2) == kCellFood) {
    report.notes.push_back(name + ": food on the start cell (column 2, row 2) is covered by the snake and does not count");
  }
  if (food == 0) {
    report.problems.push_back(name + ": has no food; it ends after the snake's first step");
  } else if (unreachable > 0) {
    report.problems.push_back(name + ": " + std::to_string(unreachable) + " of " + std::to_string(food) +
                              " food can never be reached from the start (first at " + firstUnreachable +
                              "); the level can never be cleared");
  }
  // True even when problems were reported: the game still loads such a level, so it keeps its
  // place in the sequence.
  return true;
}

// Draws the screen through the game's own output and mirror.
static void CheckScreen(const std::string& dir, const char* name, CheckReport& report) {
  std::string path = dir + "/" + name;
  RtFile file;
  if (!RtOpenRead(file, path.c_str())) {
    report.problems.push_back(std::string(name) + ": missing; the caller sees \"Screen missing : " + name + "\"");
    return;
  }
  // Opened only to see that it exists; ShowScreen is given the path and does its own reading.
  RtClose(file);
  // Starting from a fresh console makes the scroll count below belong to this screen alone.
  ConsoleResetForTest();
  MirrorResetForTest();
  LocalMode = true;
  TermMode = 1;
  ShowScreen(Text(path.c_str()));
  if (ConsoleScrolls() > 0) {
    report.problems.push_back(std::string(name) + ": scrolls the 80x25 screen " + std::to_string(ConsoleScrolls()) +
                              (ConsoleScrolls() == 1 ? " time" : " times") +
                              " when drawn (a glyph in the bottom-right cell or a line feed on row 25?)");
  }
}

CheckReport CheckDirectory(const std::string& dir) {
  CheckReport report;
  std::map<long, std::string> levels = LevelFiles(dir);
  if (levels.find(1) == levels.end()) {
    report.problems.push_back("Tazvik.1: missing; the game ends right after the opening screen");
  }
  long playable = 0;  // levels 1..playable are played in turn
  bool sequenceOpen = true;
  for (const auto& [number, name] : levels) {
    // Called ahead of the sequence test, so levels that play never gets to have their own faults
    // reported too.
    bool accepted = CheckLevel(dir + "/" + name, name, report);
    // With levels 1, 2 and 4 accepted, playable goes to 1, then 2; 4 is not 3, so the sequence
    // closes there and playable stays 2.
    if (sequenceOpen && number == playable + 1 && accepted) {
      playable = number;
    } else {
      sequenceOpen = false;
    }
  }
  for (const auto& [number, name] : levels) {
    // A file numbered playable + 1 is one CheckLevel rejected, with its problem already listed. In
    // the example above 4 > 3, so "Tazvik.4" is reported as out of reach because "Tazvik.3" is
    // missing.
    if (number > playable + 1) {
      report.problems.push_back(name + ": can never be reached: play goes back to level 1 after Tazvik." +
                                std::to_string(playable) + " because Tazvik." + std::to_string(playable + 1) +
                                (levels.count(playable + 1) ? " is rejected" : " is missing"));
    }
  }
  for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) CheckScreen(dir, screen, report);
  return report;
}
