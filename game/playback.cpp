// A recorded game through the play loop and the boxes.
#include "game/playback.h"

#include "door/input.h"
#include "game/board.h"
#include "game/flow.h"
#include "game/play.h"
#include "game/result.h"
#include "game/rules.h"
#include "game/screen.h"

// The play loop's hook for the step, false once the viewer stopped: then
// the rest of the game is not shown.
struct Playback {
  const PlaybackHooks* hooks = nullptr;
  bool stopped = false;
};
static Playback B;

static bool BeforeStep(int32_t pace, int32_t& sleepMs) {
  if (B.hooks->beforeStep(pace, sleepMs)) return true;
  B.stopped = true;
  return false;
}

bool PlaybackGame(const GameRecord& record, const std::string& dir, const PlaybackHooks& hooks,
                  const std::string& screensDir) {
  B = Playback{&hooks, false};
  int32_t total = 0;
  for (const RecordLevel& level : record.levels) {
    if (!LoadLevelAt((dir + "/Tazvik." + std::to_string(level.file)).c_str())) return false;
    PlayScript script;
    script.keys = RecordKeysOf(record, level);
    script.steps = level.steps;
    script.beforeStep = BeforeStep;
    int32_t points = 0, elapsed = 0;
    PlayLevelScripted(script, level.pace, points, elapsed);
    if (B.stopped || DoorAborted()) return false;
    total = RulesAddScore(RulesAddScore(total, level.points), level.bonus);
    if (level.end == kRecordCleared) {
      DrawLevelResult(level.points, level.elapsed, level.bonus, total);
      if (!hooks.pause(kPlaybackBoxMs) || DoorAborted()) return false;
    }
  }
  ShowScreenAt(((screensDir.empty() ? dir : screensDir) + "/Tazvik.GOv").c_str(), Text("Tazvik.GOv"));
  FlowDrawScoreBox(record.total);
  return true;
}
