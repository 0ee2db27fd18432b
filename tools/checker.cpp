// The level checker.
#include "tools/checker.h"

#include "game/replay.h"

#include <cstdlib>
#include <map>

#include "console/console.h"
#include "game/board.h"
#include "tools/picture.h"
#include "game/screen.h"
#include "sys/dir.h"
#include "sys/path.h"
#include "sys/textfile.h"

static std::string Cell(int column, int row) {
  return "column " + std::to_string(column) + ", row " + std::to_string(row);
}

// The level numbers present in dir, in order, with their file names;
// false when dir cannot be listed.
static void AddLevelFile(const char* entry, void* context) {
  std::map<long, std::string>& levels = *static_cast<std::map<long, std::string>*>(context);
  std::string name = entry;
  if (name.rfind("Tazvik.", 0) != 0 || name.size() == 7) return;
  std::string digits = name.substr(7);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') return;
  if (digits.size() > 5) return;
  levels[std::strtol(digits.c_str(), nullptr, 10)] = name;
}

bool CheckLevelFiles(const std::string& dir, std::map<long, std::string>& levels) {
  return RtListDirectory(dir.c_str(), AddLevelFile, &levels);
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
  int stack[(kBoardRows + 2) * (kBoardColumns + 2)][2];
  int top = 0;
  stack[top][0] = 2;
  stack[top++][1] = 2;
  seen[2][2] = true;
  const int moves[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  bool leaks = false;  // the grid's edge is all that stops the snake somewhere
  while (top > 0) {
    top--;
    int c = stack[top][0], r = stack[top][1];
    for (const auto& m : moves) {
      int nc = c + m[0], nr = r + m[1];
      if (nc < 1 || nc > kBoardColumns || nr < 1 || nr > kBoardRows) {
        leaks = true;
        continue;
      }
      if (seen[nr][nc] || BoardCell(nc, nr) == kCellWall) continue;
      seen[nr][nc] = true;
      stack[top][0] = nc;
      stack[top++][1] = nr;
    }
  }
  // A cell past a line's end has no wall after it up to the edge, so the
  // gap is the first reachable cell of a line beside the edge or beside
  // such a cell: that is where the sysop has to add a wall.
  if (leaks) {
    std::string where;
    if (BoardRowAt(2).len < 2) where = "the snake starts at column 2, row 2, past the end of line 2";
    for (int r = 1; r <= kBoardRows && where.empty(); r++) {
      for (int c = 1; c <= BoardRowAt(r).len && where.empty(); c++) {
        if (!seen[r][c]) continue;
        for (const auto& m : moves) {
          int nc = c + m[0], nr = r + m[1];
          if (nc < 1 || nc > kBoardColumns || nr < 1 || nr > kBoardRows) {
            where = "from the start the snake reaches " + Cell(c, r) + " at the edge of the 24x40 playfield";
          } else if (nc > BoardRowAt(nr).len) {
            where = "from the start the snake reaches " + Cell(c, r) + " and goes on past the end of line " +
                    std::to_string(nr);
          }
          if (!where.empty()) break;
        }
      }
    }
    report.problems.push_back(name + ": the border has a gap: " + where);
  }

  int food = 0, unreachable = 0;
  std::string firstUnreachable;
  for (int r = 1; r <= kBoardRows; r++) {
    for (int c = 1; c <= BoardRowAt(r).len; c++) {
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
  return true;
}

// "columns 3-32 of rows 2-6", or "row 24" for an area across the screen.
std::string CheckAreaWhere(const ScreenArea& area) {
  std::string rows = area.top == area.bottom
                         ? "row " + std::to_string(area.top)
                         : "rows " + std::to_string(area.top) + "-" + std::to_string(area.bottom);
  if (area.left == 1 && area.right == kConsoleColumns) return rows;
  return "columns " + std::to_string(area.left) + "-" + std::to_string(area.right) + " of " + rows;
}

static bool BlankCell(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

// Draws the screen as the game does, off screen, and judges the picture.
static void CheckScreen(const std::string& dir, const char* name, CheckReport& report) {
  const std::string path = RtPathJoin(dir, name);
  RtFile file;
  if (!RtOpenRead(file, path.c_str())) {
    report.problems.push_back(std::string(name) + ": missing; the caller sees \"Screen missing : " + name + "\"");
    return;
  }
  RtClose(file);
  ConsoleSnapshot shot;
  PictureDraw([&] { ShowScreenAt(path.c_str(), Text(name)); }, shot);
  if (shot.scrolls > 0) {
    report.problems.push_back(std::string(name) + ": scrolls the 80x25 screen " + std::to_string(shot.scrolls) +
                              (shot.scrolls == 1 ? " time" : " times") +
                              " when drawn (a glyph in the bottom-right cell or a line feed on row 25?)");
    return;  // the picture has moved: its cells say nothing about the areas
  }
  for (const ScreenArea& area : kScreenAreas) {
    if (std::string(name) != area.screen) continue;
    for (int r = area.top; r <= area.bottom; r++) {
      for (int c = area.left; c <= area.right; c++) {
        if (BlankCell(shot.cells[r - 1][c - 1].ch)) continue;
        report.notes.push_back(std::string(name) + ": " + Cell(c, r) + " is not blank, but the game draws " +
                               area.what + " over " + CheckAreaWhere(area));
        return;
      }
    }
  }
}

// The league's levels, as tazvik-league keeps them beside the door's
// (league-games/): a door that plays others keeps its hall of fame, but
// the league takes none of its games.
static void CheckLeagueLevels(const std::string& dir, CheckReport& report) {
  const std::string league = RtPathJoin(dir, kCheckLeagueGames);
  ReplayLevels here, theirs;
  if (!ReplayLevelsOfDir(league, theirs)) return;
  ReplayLevelsOfDir(dir, here);
  const std::string part = ReplayLevelsPart(here, theirs, "the league");
  if (part.empty()) return;
  report.notes.push_back(part + " (" + kCheckLeagueGames + "/): the league takes no game played here");
}

CheckReport CheckDirectory(const std::string& dir) {
  CheckReport report;
  std::map<long, std::string> levels;
  if (!CheckLevelFiles(dir, levels)) {
    report.problems.push_back(dir + ": cannot be read as a directory");
    return report;
  }
  if (levels.find(1) == levels.end()) {
    report.problems.push_back("Tazvik.1: missing; the game ends right after the opening screen");
  }
  long playable = 0;  // levels 1..playable are played in turn
  bool sequenceOpen = true;
  for (const auto& [number, name] : levels) {
    bool accepted = CheckLevel(RtPathJoin(dir, name), name, report);
    if (sequenceOpen && number == playable + 1 && accepted) {
      playable = number;
    } else {
      sequenceOpen = false;
    }
  }
  for (const auto& [number, name] : levels) {
    if (number <= playable + 1) continue;
    std::string cause =
        "Tazvik." + std::to_string(playable + 1) + (levels.count(playable + 1) ? " is rejected" : " is missing");
    if (playable == 0) {
      report.problems.push_back(name + ": can never be reached: no level is played because " + cause);
    } else {
      report.problems.push_back(name + ": can never be reached: play goes back to level 1 after Tazvik." +
                                std::to_string(playable) + " because " + cause);
    }
  }
  for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) CheckScreen(dir, screen, report);
  // The league's screen is shown only where a league is set up.
  if (RtPathKindOf((dir + "/Tazvik.Lea").c_str()) != kRtPathNone ||
      RtPathKindOf((dir + "/league.ini").c_str()) != kRtPathNone) {
    CheckScreen(dir, "Tazvik.Lea", report);
  }
  CheckLeagueLevels(dir, report);
  return report;
}
