// A recorded game as an asciicast (version 2), for asciinema's players:
// a header line of JSON, then one [seconds, "o", text] line for what the
// caller's terminal got at each moment, in UTF-8 (door/wire's encoding),
// at the game's own timing: the game is played back by the game's drawing
// on the manual clock (sys/os.h), so every sleep moves the clock and every
// write is stamped with it. A result box stands kPlaybackBoxMs (the
// caller's key was never recorded); the opening screen before the first
// level and the game-over screen after the last stand a few seconds.
#pragma once
#include <string>

#include "game/record.h"

// The cast of a record that holds against the levels of levelsDir
// (tazvik-check re-plays it first), the screens drawn from screensDir's
// files, into out; false when a level file cannot be loaded. The same
// record and files give the same bytes.
bool CastGame(const GameRecord& record, const std::string& levelsDir, const std::string& screensDir, std::string& out);
// Text as a JSON string, quotes included: every control byte escaped.
std::string CastJson(const std::string& text);
