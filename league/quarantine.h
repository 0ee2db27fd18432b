// Where refused packets go: "quarantine" in the door directory, under
// their own name or, when that is taken there, NAME.1, NAME.2 and on, with
// a line in Tazvik.Log saying why. One that cannot be moved stays where it
// is, and the line says so.
#pragma once
#include <string>

#include "league/config.h"

constexpr char kLeagueQuarantineDir[] = "quarantine";

void LeagueQuarantine(const LeagueConfig& config, const std::string& path, const std::string& why);
