// The viewer of recorded games.
#include "game/watch.h"

#include "door/door.h"
#include "door/input.h"
#include "game/areas.h"
#include "game/colours.h"
#include "game/flow.h"
#include "game/highscore.h"
#include "game/playback.h"
#include "game/records.h"
#include "game/replay.h"
#include "game/rules.h"
#include "game/screen.h"
#include "sys/os.h"
#include "text/text.h"

#include <string>

// Lets the caller choose a recorded game from a list and watch it. Each round of WatchRun builds
// the lists afresh, draws one, takes keys until a choice is made, re-checks the record by
// ReplayRecord and only then hands it to PlaybackGame. BeforeStep and Pause are the hooks given to
// the playback; they read the caller's keys and share the speed in W, which WatchRun sets back to
// 1 before each game.
constexpr int kFastest = 16;
constexpr int32_t kPauseSliceMs = 50;

// How fast the game being watched plays. Main thread only.
struct Watch {
  // Doubled or halved only, so it is 1, 2, 4, 8 or 16. It is used as a divisor and must not reach
  // 0.
  int speed = 1;
};
static Watch W;

// The caller's key while a game plays: true unless it was ESC.
static bool TakeViewerKey() {
  uint16_t code = DoorReadKeyCode();
  if (DoorAborted()) return false;
  if (RulesKeyOf(code) == kRulesKeyEsc) return false;
  if (code == '-') {
    W.speed = W.speed > 1 ? W.speed / 2 : 1;
  } else if (W.speed < kFastest) {
    // Every key but ESC and '-' speeds the game up; at 16 it changes nothing.
    W.speed *= 2;
  }
  return true;
}

static bool BeforeStep(int32_t pace, int32_t& sleepMs) {
  if (DoorKeysWaiting() > 0 && !DoorAborted()) {
    if (!TakeViewerKey()) return false;
  } else {
    DoorCheckIdle();
  }
  // Worked out after the key, so a new speed counts from this very step. A pace of 100 at speed 16
  // gives 6 ms; 15 at 16 would give 0 and is raised to 1.
  sleepMs = pace / W.speed > 0 ? pace / W.speed : 1;
  return true;
}

// A result box stands as long as the game's speed says, a key ends it.
static bool Pause(int32_t ms) {
  // Slept in short slices so that a key or the end of the time is noticed soon. A pause of 3000 ms
  // at speed 4 lasts 750 ms, or 15 slices.
  for (int32_t waited = 0; waited < ms / W.speed && !DoorAborted(); waited += kPauseSliceMs) {
    OsSleep(kPauseSliceMs);
    DoorCheckTimeUp();
    // The key that ends the pause also changes the speed as it would during play, and ESC gives
    // false.
    if (DoorKeysWaiting() > 0 && !DoorAborted()) return TakeViewerKey();
    DoorCheckIdle();
  }
  return !DoorAborted();
}

void WatchDrawKeys(char other) {
  DoorGotoXY(kAreaWatchKeys.left, kAreaWatchKeys.top);
  DoorSetColor(kColorNamePrompt);
  if (other == 'L') {
    DoorWrite(Text("8 2 choose a game, L the league's, any other key watches it, ESC leaves"));
  } else if (other == 'H') {
    DoorWrite(Text("8 2 choose a game, H the hall of fame's, any other key watches it, ESC leaves"));
  } else {
    DoorWrite(Text("8 2 choose a game, any other key watches it, ESC leaves"));
  }
}

// A line on the list's last row, cut to it, then a key.
static void Tell(const std::string& line) {
  constexpr int kWidth = kAreaWatchKeys.right - kAreaWatchKeys.left + 1;
  Text text(line.c_str());
  if (text.len > kWidth) text.len = kWidth;
  DoorGotoXY(kAreaWatchKeys.left, kAreaWatchKeys.top);
  DoorSetColor(kColorWarning);
  DoorWrite(PadBlanks(text, kWidth));
  DoorReadKeyCode();
}

// The hall of fame's games: the places with a record, the rest of the
// table blank.
static void FameShelf(WatchShelf& shelf, char other) {
  HighScoreTable table;
  if (!HighScoreLoadFrom(".", table)) HighScoreClear(table);
  RecordsFound found;
  RecordsAttach(table, RecordsDirOf("."), found);
  HighScoreTable shown;
  // Starts blank, so places without a record stay blank and the others keep their place in the
  // table.
  HighScoreClear(shown);
  shelf.levelsDir.assign(1, '.');  // the door directory
  for (int i = 0; i < kHighScoreEntries; i++) {
    if (found.path[i].empty()) continue;
    shown.entry[i] = table.entry[i];
    shelf.path[i] = found.path[i];
    shelf.record[i] = std::move(found.record[i]);
  }
  // The table is captured by value because the shelf calls draw after this function has returned.
  shelf.draw = [shown, other](int place) {
    ShowScreen(Text("Tazvik.Fam"));
    HighScoreDrawEntries(shown, place);
    WatchDrawKeys(other);
  };
}

static int Watchable(const WatchShelf& shelf) {
  int count = 0;
  for (const std::string& path : shelf.path) count += !path.empty();
  return count;
}

// The next place with a record from `place` in steps of `by`, or place.
static int Next(const WatchShelf& shelf, int place, int by) {
  // Starting from place 0 in steps of 1 finds the first place with a record. When there is none in
  // that direction the given place comes back, which callers take as no move.
  for (int p = place + by; p >= 1 && p <= kHighScoreEntries; p += by) {
    if (!shelf.path[p - 1].empty()) return p;
  }
  return place;
}

static const PlaybackHooks kHooks = {BeforeStep, Pause};

// Lower-case letters lie 32 above upper-case ones: 'L' is 76 and 'l' is 108.
static bool Letter(uint16_t code, char upper) { return code == static_cast<uint8_t>(upper) || code == upper + 32; }

void WatchRun(const WatchSetup& setup) {
  int place = 0;
  bool league = false;  // the league's list, else the hall of fame's
  for (;;) {
    WatchShelf fame, other;
    // A league list without a single game to watch counts as no league, so its key is neither
    // shown nor taken.
    const bool haveLeague = setup.league != nullptr && setup.league(other) && Watchable(other) > 0;
    FameShelf(fame, haveLeague ? 'L' : 0);
    if (league && !haveLeague) league = false;
    // With nothing in the hall of fame the league's list opens by itself, so the message below
    // appears only when neither has a game.
    if (!league && Watchable(fame) == 0 && haveLeague) league = true;
    const WatchShelf& shelf = league ? other : fame;
    if (Watchable(shelf) == 0) {
      DoorSetColor(kColorScreen);
      DoorClrScr();
      DoorGotoXY(1, 1);
      DoorWrite(Text("No game of the hall of fame can be watched yet."));
      DoorGotoXY(1, 3);
      DoorWrite(Text("Press any key..."));
      DoorReadKeyCode();
      break;
    }
    // The lists were just rebuilt, so the place chosen last time may have lost its record; after a
    // switch place is 0. Both start again at the first game.
    if (place < 1 || shelf.path[place - 1].empty()) place = Next(shelf, 0, 1);
    shelf.draw(place);
    uint16_t code = 0;
    RulesKey key;
    bool switched = false;
    do {
      code = DoorReadKeyCode();
      key = RulesKeyOf(code);
      if (DoorAborted() || key == kRulesKeyEsc) break;
      // Compared by the raw code, since RulesKeyOf puts H and L in the same class as the keys that
      // start a game.
      switched = haveLeague && (league ? Letter(code, 'H') : Letter(code, 'L'));
      if (switched) break;
      int moved = key == kRulesKeyUp ? Next(shelf, place, -1) : key == kRulesKeyDown ? Next(shelf, place, 1) : place;
      if (moved != place) {
        place = moved;
        shelf.draw(place);
      }
    } while (key == kRulesKeyUp || key == kRulesKeyDown);
    // The breaks above leave only the key loop, so the reason for leaving is tested again here.
    if (DoorAborted() || key == kRulesKeyEsc) break;
    if (switched) {
      league = !league;
      place = 0;
      continue;
    }

    const GameRecord& record = shelf.record[place - 1];
    // Re-checked against the level files on each choice, so a game whose levels have changed gets
    // a line with the reason instead of being played. The place is kept for the next round.
    ReplayVerdict verdict = ReplayRecord(record, shelf.levelsDir);
    if (verdict.fault != kReplayHolds) {
      Tell("Not shown: " + verdict.why);
      continue;
    }
    W.speed = 1;
    // A closing key is awaited only when the playback returned true and the session still stands.
    if (PlaybackGame(record, shelf.levelsDir, kHooks, ".") && !DoorAborted()) DoorReadKeyCode();
    if (DoorAborted()) break;
  }
  // Running out of time has its own ending; the other ways out of the loop are noted as watched.
  if (DoorTimeIsUp()) return FlowEndOnTimeUp(Text());
  DoorNoteEnd(kDoorEndWatched);
}
