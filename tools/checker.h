// The level checker for sysops: what would make a door directory's
// levels or screens unplayable, found with the game's own level reader
// and its own drawing, off screen (PictureDraw). Its own library, linked
// into tazvik-check and never into the door. Paths are of any length.
// Main thread; never ends the program.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "game/areas.h"

struct CheckReport {
  std::vector<std::string> problems;  // the game would be broken
  std::vector<std::string> notes;     // harmless, but worth knowing
};

// The level files "Tazvik.N" of dir by number; false when dir cannot be
// listed.
bool CheckLevelFiles(const std::string& dir, std::map<long, std::string>& levels);
// The league's levels beside the door's, where tazvik-league keeps them.
constexpr char kCheckLeagueGames[] = "league-games";

// Checks every "Tazvik.N" level and the four screens in dir, the
// league's "Tazvik.Lea" where it is or where league.ini asks for it, and
// notes a level file that is not the league's where a league keeps its
// levels beside them.
CheckReport CheckDirectory(const std::string& dir);
// Where an area lies, in the words of the checker's notes and the README:
// "columns 3-32 of rows 2-6", or "row 24" for a whole row.
std::string CheckAreaWhere(const ScreenArea& area);
