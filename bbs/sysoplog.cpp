// The sysop's log: formatted by hand into one buffer, so each line is one
// write.
#include "bbs/sysoplog.h"

#include <cstring>

#include "door/input.h"
#include "game/flow.h"
#include "sys/decimal.h"
#include "sys/os.h"
#include "sys/exit.h"
#include "sys/outfile.h"

static const char kLogFile[] = "Tazvik.Log";

// "node N pid P", fixed at the start for the end line.
static char gWho[64];
static int gWhoLen = 0;

struct LineOut {
  char* out;
  int size;
  int len = 0;
  void Put(const char* s) {
    while (*s && len < size - 3) out[len++] = *s++;
  }
  // Bytes from a file or a caller: control bytes are shown as "?" so a
  // line stays one line.
  void PutRaw(const uint8_t* s, int n) {
    for (int i = 0; i < n && len < size - 3; i++) out[len++] = TextIsControl(s[i]) ? '?' : static_cast<char>(s[i]);
  }
  void PutInt(int64_t v, int width = 1) {
    char digits[kRtDecimalMax];
    int n = RtDecimal(digits, v, width);
    for (int i = 0; i < n && len < size - 3; i++) out[len++] = digits[i];
  }
  void PutTwo(int v) { PutInt(v, 2); }
  int End() {
    out[len++] = '\r';
    out[len++] = '\n';
    out[len] = 0;
    return len;
  }
};

static void PutStamp(LineOut& line) {
  char stamp[20];
  OsLocalStamp(stamp);
  line.Put(stamp);
  line.Put(" ");
}

static void SetWho(const LogStartInfo& info) {
  LineOut who{gWho, static_cast<int>(sizeof gWho)};
  who.Put("node ");
  if (info.drop) {
    who.PutInt(info.drop->node);
  } else {
    who.Put("-");
  }
  who.Put(" pid ");
  who.PutInt(OsProcessId());
  gWhoLen = who.len;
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

int LogFormatStart(const LogStartInfo& info, char* out, int size) {
  SetWho(info);
  LineOut line{out, size};
  PutStamp(line);
  line.Put(gWho);
  line.Put(" start: ");
  const DropInfo* drop = info.drop;
  if (drop && !drop->name.Empty()) {
    line.Put("caller \"");
    line.PutRaw(drop->name.ch, drop->name.len);
    line.Put("\"");
  } else {
    line.Put("no caller name");
  }
  line.Put(", handle ");
  line.PutInt(info.handle);
  line.Put(" (");
  line.Put(info.handle == 0 ? "local" : KindName(OsConnectionKindOf(info.handle)));
  line.Put(")");
  line.Put(info.termMode == kDoorAvatar ? ", AVATAR" : info.termMode == kDoorAnsi ? ", ANSI" : ", plain ASCII");
  if (drop && drop->secondsLeft > 0) {
    line.Put(", time left ");
    line.PutInt(drop->secondsLeft / 60);
    line.Put(":");
    line.PutTwo(drop->secondsLeft % 60);
  } else {
    line.Put(", no time limit");
  }
  if (drop) {
    line.Put(", drop file ");
    line.PutRaw(reinterpret_cast<const uint8_t*>(drop->path), static_cast<int>(strlen(drop->path)));
  } else {
    line.Put(", no drop file");
  }
  return line.End();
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

int LogFormatEnd(char* out, int size) {
  LineOut line{out, size};
  PutStamp(line);
  line.Put(gWho);
  line.Put(" end: ");
  int code = RtEndCode();
  if (RtEndFatal()) {
    line.Put("fatal error ");
    line.PutInt(code);
    const char* why = RtEndReason();
    if (*why) {
      line.Put(" (");
      line.PutRaw(reinterpret_cast<const uint8_t*>(why), static_cast<int>(strlen(why)));
      line.Put(")");
    }
  } else {
    line.Put(ReasonText(DoorEndNoted()));
  }
  line.Put(", exit code ");
  line.PutInt(code & 0xFF);
  line.Put(", score ");
  line.PutInt(GameScore());
  return line.End();
}

void LogStart(const LogStartInfo& info) {
  char line[600];
  int len = LogFormatStart(info, line, static_cast<int>(sizeof line));
  RtAppend(kLogFile, line, static_cast<size_t>(len));
  RtAddExitProc(LogEnd);
}

void LogEnd() {
  char line[600];
  int len = LogFormatEnd(line, static_cast<int>(sizeof line));
  if (RtAppend(kLogFile, line, static_cast<size_t>(len)) || !RtEndFatal()) return;
  // A door that cannot run must be heard of somewhere: the stamp and
  // the line end are the system log's own.
  const int stamp = 20;
  line[len - 2] = 0;
  OsSystemLog(line + stamp);
}

int LogFormatNote(const char* text, char* out, int size) {
  if (gWhoLen == 0) SetWho(LogStartInfo{});
  LineOut line{out, size};
  PutStamp(line);
  line.Put(gWho);
  line.Put(" ");
  line.PutRaw(reinterpret_cast<const uint8_t*>(text), static_cast<int>(strlen(text)));
  return line.End();
}

void LogNote(const char* text) {
  char line[600];
  int len = LogFormatNote(text, line, static_cast<int>(sizeof line));
  RtAppend(kLogFile, line, static_cast<size_t>(len));
}

void LogForgetForTest() {
  gWhoLen = 0;
  gWho[0] = 0;
}
