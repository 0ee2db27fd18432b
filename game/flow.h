// One whole game, from the opening screen to the hall of fame.
#pragma once
#include <cstdint>

#include "game/highscore.h"

// What the program around the game tells it: who plays, and what it adds
// to the game (the game knows neither the bulletins nor the league;
// nullptr: nothing).
struct GameSetup {
  Text30 callerName;  // from the drop file; empty without one
  bool demo = false;  // a demonstration run from "Tazvik.Rec"
  HighScoreRewritten tableRewritten = nullptr;  // under the table's lock
  void (*afterHallOfFame)() = nullptr;          // once the hall of fame was left
  void (*note)(const char* line) = nullptr;     // for the sysop's log: a record not kept
};

// Plays the game and notes why it ended (DoorNoteEnd). When the caller's
// time runs out it ends wherever it is: the score so far is stored under
// the caller's name without a prompt if it enters the table, and a notice
// shown. A real game is kept as its moves (game/recording.h); a score
// that enters the table has its record beside it (game/records.h).
void RunGame(const GameSetup& setup);
// The score so far, food of the level being played included (for the
// sysop's log, at any end).
int32_t GameScore();
// Tests: no game played yet.
void FlowResetForTest();
// The score box over "Tazvik.GOv" (columns 3-32 of rows 2-6).
void FlowDrawScoreBox(int32_t total);
// The end of a caller's time: a short notice on a clean screen for the
// BBS to go on from, the line (when any) below it; notes the end.
void FlowEndOnTimeUp(const Text& line);
