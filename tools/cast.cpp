// The cast: the door's writes tapped and stamped with the manual clock.
#include "tools/cast.h"

#include <cinttypes>
#include <cstdio>

#include "console/console.h"
#include "door/door.h"
#include "door/wire.h"
#include "game/playback.h"
#include "game/screen.h"
#include "sys/os.h"
#include "text/text.h"

// Plays a recorded game on a manual clock and collects what the door writes as timed lines behind
// a JSON header. CastGame installs Tap, which encodes each write as UTF-8 and gathers the writes
// of one moment in C.held; PutOut turns them into one line once a write comes at another time. The
// sleeps and the playback hooks move the clock, so the stamps follow the game's pace and not the
// speed of the run.
constexpr int32_t kOpeningMs = 2000;
constexpr int32_t kGameOverMs = 4000;

// The writes of the moment not yet put out, and where they go. Main
// thread only, while CastGame runs.
struct Cast {
  std::string* out = nullptr;
  int64_t startMs = 0;
  int64_t atMs = 0;
  std::string held;
};
static Cast C;

std::string CastJson(const std::string& text) {
  std::string json = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char code[8];
      snprintf(code, sizeof code, "\\u%04x", c);
      json += code;
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"";
}

static void PutOut() {
  if (C.held.empty()) return;
  char stamp[48];
  // The milliseconds are padded to three digits: 2050 gives 2.050.
  snprintf(stamp, sizeof stamp, "[%" PRId64 ".%03" PRId64 ", \"o\", ", C.atMs / 1000, C.atMs % 1000);
  *C.out += stamp + CastJson(C.held) + "]\n";
  C.held.clear();
}

static void Tap(const uint8_t* bytes, size_t count) {
  static std::string wire;
  DoorLine utf8;
  utf8.utf8 = true;
  DoorWireEncode(utf8, false, bytes, count, wire);
  const int64_t now = OsMonotonicMs() - C.startMs;
  // PutOut stamps with C.atMs, so it runs before the new time is stored. Writes at 2000, 2000 and
  // 2150 make two lines.
  if (now != C.atMs) PutOut();
  C.atMs = now;
  C.held += wire;
}

static bool AtPace(int32_t pace, int32_t& sleepMs) {
  sleepMs = pace;
  return true;
}

static bool Wait(int32_t ms) {
  OsSleep(ms);
  return true;
}

static std::string Utf8(const Text30& name) {
  std::string out;
  Text30 shown = TextPrintable(name);
  for (int i = 0; i < shown.len; i++) out += ConsoleUtf8Of(shown.ch[i]);
  return out;
}

bool CastGame(const GameRecord& record, const std::string& levelsDir, const std::string& screensDir, std::string& out) {
  out = "{\"version\": 2, \"width\": 80, \"height\": 25, \"timestamp\": " + std::to_string(record.startUtc) +
        ", \"title\": " + CastJson("Tazvik: " + Utf8(record.name) + ", " + std::to_string(record.total)) + "}\n";
  // The cast's own clock from 0, given back as it was (a test's manual one).
  int64_t wasMs = 0;
  const bool wasManual = OsClockIsManual(wasMs);
  OsClockUseManual(0);
  C = Cast{&out, OsMonotonicMs(), 0, ""};
  DoorSetTermMode(kDoorAnsi);
  DoorWireReset();
  DoorSetTap(Tap);
  ShowScreenAt((screensDir + "/Tazvik.Ope").c_str(), Text("Tazvik.Ope"));
  OsSleep(kOpeningMs);
  const PlaybackHooks hooks = {AtPace, Wait};
  bool shown = PlaybackGame(record, levelsDir, hooks, screensDir);
  OsSleep(kGameOverMs);
  // A cast ends at its last event, so without a write after the sleep the game-over screen would
  // not stand.
  DoorWrite(DoorAnsiColor(kLightGray));
  PutOut();
  DoorSetTap(nullptr);
  if (wasManual) {
    OsClockUseManual(wasMs);
  } else {
    OsClockUseReal();
  }
  return shown;
}
