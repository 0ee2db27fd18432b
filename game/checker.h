// The level checker for sysops: what would make a door directory's
// levels or screens unplayable, found with the game's own level reader
// and its own mirror and console model.
#pragma once
#include <map>
#include <string>
#include <vector>

struct CheckReport {
  std::vector<std::string> problems;  // the game would be broken
  std::vector<std::string> notes;     // harmless, but worth knowing
};

// The level files "Tazvik.N" of dir by number; false when dir cannot be
// listed.
bool CheckLevelFiles(const std::string& dir, std::map<long, std::string>& levels);
// Checks every "Tazvik.N" level and the four screens in dir.
CheckReport CheckDirectory(const std::string& dir);
