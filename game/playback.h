// A recorded game shown as it was played, by the game's own drawing: each
// level loaded and drawn, its keys fed to the play loop at their steps,
// the result boxes with the values recorded, the game-over screen with
// the total. The door's viewer and the cast differ only in their hooks
// (the pace kept or quickened, the caller's keys read or none). Never
// touches the table, the bulletins or the records.
#pragma once
#include <cstdint>
#include <string>

#include "game/record.h"

struct PlaybackHooks {
  // Before each step: sets the sleep from the pace; false stops the game.
  bool (*beforeStep)(int32_t pace, int32_t& sleepMs) = nullptr;
  // A result box stands this long (the caller's key was not recorded);
  // false stops the game.
  bool (*pause)(int32_t ms) = nullptr;
};

constexpr int32_t kPlaybackBoxMs = 2500;

// The record's game from the level files of dir, the game-over screen
// from screensDir's (dir's when empty). True when it was shown to the
// end, the game-over screen drawn last; false when a hook stopped it, the
// door was aborted, or a level file is missing.
bool PlaybackGame(const GameRecord& record, const std::string& dir, const PlaybackHooks& hooks,
                  const std::string& screensDir = "");
