// tazvik-league's lines in the sysop's log, Tazvik.Log in the door
// directory beside the door's own: the log's one form of line
// (text/logline.h) with "league <id> pid <pid>" for who. A line that
// cannot be written is skipped; it never stops a pass.
#pragma once
#include <string>

#include "league/config.h"

void LeagueLog(const LeagueConfig& config, const std::string& what);
