// What tazvik-league prints of other BBSes' texts goes to the sysop's
// terminal: code page 437 as UTF-8, LF line ends, never a control byte,
// whatever a packet, a roster or a file held.
#pragma once
#include <string>

#include "league/packet.h"

// A text of CR LF lines.
std::string LeagueTerminalText(const std::string& cp437);
// A roster member's line in status: address, BBS name, then what is known
// of it (heard, one line).
std::string LeagueTerminalMember(const LeagueRosterMember& member, const std::string& heard);
