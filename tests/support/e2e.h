// What the end-to-end tests share on the real binary: a run directory of
// the e2e fixtures, the prompts the door shows, and the steps from the
// game-over box to the end of a game.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"

inline const std::string kPressAnyKey = "Press any key...";
inline const std::string kNamePrompt = "Please enter your name : ";
inline const std::string kQuitPrompt = "Do you really want do quit Tazvik (Y/N) ?";

// What the local view sends on taking over the operator's terminal and on
// giving it back (colours, cursor and wrapping as they were, the screen).
inline const std::string kViewEnter = Esc("[?1049h");
inline const std::string kViewLeave = Esc("[0m") + Esc("[?25h") + Esc("[?7h") + Esc("[?1049l");

// On the crash level: the opening key, right, eat two, reverse into the
// body; game over with 10 points.
inline const std::string kCrashKeys = " 6..4";
// On one_food then crash: the opening key, right onto the food and the
// result box's key, then the crash keys on level 2.
inline const std::string kClearThenCrashKeys = " 6. 6..4";

// The fixture screens tests/fixtures/e2e/Tazvik.* and the levels
// e2e/<name>.lvl as Tazvik.1, Tazvik.2, ...
void MakeGameDir(const TempDir& dir, const std::vector<std::string>& levels);

// A local game (handle 0) started in `dir` on `terminal` as its own, as
// a sysop starts one; env as for LaunchPlan.
LaunchPlan LocalGame(const std::string& dir, const OperatorTerminal& terminal,
                     const std::vector<std::string>& env = {});

// A door started in `dir` as a BBS starts one, its local view drawn on
// the operator's terminal.
LaunchPlan DoorWithView(const std::string& dir, const OperatorTerminal& op,
                        const std::vector<std::string>& args = {"%H"});

// Tazvik.HiS holding one entry, the fourteen others empty.
std::string TableOfOne(const std::string& score, const std::string& name);

// ESC [ row ; col H then the head: the snake's head drawn at a cell of the
// field (two screen columns a cell).
std::string HeadAt(int column, int row);

// From the game-over box to the name prompt: the box and its "Press any
// key..." shown, one key sent, the prompt shown.
testing::AssertionResult ToNamePrompt(DoorProcess& door);

// At the name prompt: `typed` (the name and its Enter) sent, the hall of
// fame shown and given time to take a stray key, then left with a key.
// Fails unless the door then ends with exit code 0.
testing::AssertionResult NameToTheEnd(DoorProcess& door, const std::string& typed);
