// The sysop's log: the door's lines, gathered by hand into one buffer
// and written by the log's one line writer.
#include "bbs/sysoplog.h"

#include <algorithm>
#include <cstring>

#include "door/input.h"
#include "game/flow.h"
#include "sys/decimal.h"
#include "sys/os.h"
#include "sys/signals.h"
#include "sys/terminal.h"
#include "sys/exit.h"
#include "text/logline.h"

// A line, its CR LF and NUL included: the door's lines are never longer.
constexpr size_t kLineMax = 600;

// "node N pid P", fixed at the start for the end line.
static char gWho[64];
static int gWhoLen = 0;

namespace {

// The text after who, gathered in one bounded buffer; the log line shows
// its control bytes as "?".
struct What {
  char text[kLineMax];
  size_t len = 0;
  void Bytes(const void* bytes, size_t count) {
    const char* b = static_cast<const char*>(bytes);
    for (size_t i = 0; i < count && len < sizeof text; i++) text[len++] = b[i];
  }
  void Put(const char* s) { Bytes(s, strlen(s)); }
  void PutInt(int64_t v, int width = 1) {
    char digits[kRtDecimalMax];
    Bytes(digits, static_cast<size_t>(RtDecimal(digits, v, width)));
  }
};

}  // namespace

static void SetWho(const LogStartInfo& info) {
  What who;
  who.Put("node ");
  if (info.drop) {
    who.PutInt(info.drop->node);
  } else {
    who.Put("-");
  }
  who.Put(" pid ");
  who.PutInt(OsProcessId());
  gWhoLen = static_cast<int>(std::min(who.len, sizeof gWho - 1));
  memcpy(gWho, who.text, static_cast<size_t>(gWhoLen));
  gWho[gWhoLen] = 0;
}

static const char* KindName(OsConnectionKind kind) {
  switch (kind) {
    case kOsConnSocket: return "socket";
    case kOsConnTerminal: return "terminal";
    case kOsConnPipe: return "pipe";
    case kOsConnFile: return "file";
    case kOsConnOther: return "other";
    case kOsConnNone: break;
  }
  return "not open";
}

static void StartWhat(const LogStartInfo& info, What& what) {
  what.Put("start: ");
  const DropInfo* drop = info.drop;
  if (drop && !drop->name.Empty()) {
    what.Put("caller \"");
    what.Bytes(drop->name.ch, static_cast<size_t>(drop->name.len));
    what.Put("\"");
  } else {
    what.Put("no caller name");
  }
  what.Put(", handle ");
  what.PutInt(info.handle);
  what.Put(" (");
  what.Put(info.handle == 0 ? "local" : KindName(OsConnectionKindOf(info.handle)));
  what.Put(")");
  what.Put(info.termMode == kDoorAvatar ? ", AVATAR" : info.termMode == kDoorAnsi ? ", ANSI" : ", plain ASCII");
  if (drop && drop->secondsLeft > 0) {
    what.Put(", time left ");
    what.PutInt(drop->secondsLeft / 60);
    what.Put(":");
    what.PutInt(drop->secondsLeft % 60, 2);
  } else {
    what.Put(", no time limit");
  }
  if (drop) {
    what.Put(", drop file ");
    what.Put(drop->path);
  } else {
    what.Put(", no drop file");
  }
}

int LogFormatStart(const LogStartInfo& info, char* out, int size) {
  SetWho(info);
  What what;
  StartWhat(info, what);
  return LogLineFormat(gWho, what.text, what.len, out, static_cast<size_t>(size));
}

static const char* ReasonText(DoorEndReason why) {
  switch (why) {
    case kDoorEndGameOver: return "game over";
    case kDoorEndQuit: return "quit";
    case kDoorEndHangUp: return "hang-up";
    case kDoorEndKeyTimeout: return "key time-out";
    case kDoorEndTimeUp: return "time used up";
    case kDoorEndDemo: return "demonstration";
    case kDoorEndNoLevel: return "no level file";
    case kDoorEndNoAnsi: return "plain-ASCII caller";
    case kDoorEndWatched: return "games watched";
    case kDoorEndUnknown: break;
  }
  // A BBS ends a door with a signal: SIGHUP when the caller hangs up.
  switch (OsEndSignal()) {
    case kOsStopHangUp: return "hang-up";
    case kOsStopTerminate: return "terminated";
    case kOsStopInterrupt: return "interrupted";
    case kOsStopNone: break;
  }
  return "ended";
}

static void EndWhat(What& what) {
  what.Put("end: ");
  int code = RtEndCode();
  if (RtEndFatal()) {
    what.Put("fatal error ");
    what.PutInt(code);
    const char* why = RtEndReason();
    if (*why) {
      what.Put(" (");
      what.Put(why);
      what.Put(")");
    }
  } else {
    what.Put(ReasonText(DoorEndNoted()));
  }
  what.Put(", exit code ");
  what.PutInt(code & 0xFF);
  what.Put(", score ");
  what.PutInt(GameScore());
}

void LogStart(const LogStartInfo& info) {
  SetWho(info);
  What what;
  StartWhat(info, what);
  char line[kLineMax];
  LogLineAppend(kLogLineFile, gWho, what.text, what.len, line, sizeof line);
  RtAddExitProc(LogEnd);
}

void LogEnd() {
  What what;
  EndWhat(what);
  char line[kLineMax];
  if (LogLineAppend(kLogLineFile, gWho, what.text, what.len, line, sizeof line) || !RtEndFatal()) return;
  // A door that cannot run must be heard of somewhere: the stamp and
  // the line end are the system log's own.
  const int stamp = 20;
  line[strlen(line) - 2] = 0;
  OsSystemLog(line + stamp);
}

int LogFormatNote(const char* text, char* out, int size) {
  if (gWhoLen == 0) SetWho(LogStartInfo{});
  return LogLineFormat(gWho, text, strlen(text), out, static_cast<size_t>(size));
}

void LogNote(const char* text) {
  if (gWhoLen == 0) SetWho(LogStartInfo{});
  char line[kLineMax];
  LogLineAppend(kLogLineFile, gWho, text, strlen(text), line, sizeof line);
}

void LogForgetForTest() {
  gWhoLen = 0;
  gWho[0] = 0;
}
