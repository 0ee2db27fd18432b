// Previews for designers: one HTML page with every screen and every level
// of a door directory as a caller sees them, each drawn by the game's own
// drawing through the mirror onto the console model (blink included), and
// the checker's findings above them.
#pragma once
#include <string>

#include "tools/checker.h"

// The game-over screen's box shows this score.
constexpr int kPreviewScore = 12345;
// Level 1 in play shows the snake after this many keys of "Tazvik.Rec".
constexpr int kPreviewPlayKeys = 62;

// A level as it starts: the board and the snake on its start cell. False
// when the game rejects the level.
bool PreviewDrawLevel(const std::string& path);
std::string PreviewPage(const std::string& dir, const CheckReport& report);
