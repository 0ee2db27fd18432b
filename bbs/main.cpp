// The entry: the command line and the drop file, the sysop's log, the
// door, one game.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "door/door.h"
#include "door/input.h"
#include "bbs/cmdline.h"
#include "bbs/dropfile.h"
#include "game/flow.h"
#include "game/highscore.h"
#include "game/watch.h"
#include "bbs/sysoplog.h"
#include "league/screen.h"
#include "tools/bulletin.h"
#include "sys/os.h"
#include "sys/signals.h"
#include "sys/terminal.h"
#include "sys/exit.h"

// A caller without cursor codes cannot see the game: plain text only.
static const char kPlainNotice[] =
    "Tazvik needs a terminal that shows ANSI colours and cursor codes.\r\n"
    "Please choose ANSI in your settings and come back.\r\n";

// What a caller reads when the drop file cannot be used; the why is in
// the sysop's log.
static const char kNotSetUp[] = "This door is not set up right. Please tell the sysop.";

// The end for a drop file the door cannot use. Standard output is the
// sysop's, unless the handle given is the caller's line on it (handle 1).
[[noreturn]] static void EndOnBadDropFile(const CmdLine& cmd, const char* error) {
  char note[kDropErrorSize + 20];
  snprintf(note, sizeof note, "not started: %s", error);
  LogNote(note);
  if (cmd.hasHandle && cmd.handle > 0 && OsSameFile(1, cmd.handle)) {
    OsWriteAll(1, reinterpret_cast<const uint8_t*>(kNotSetUp), strlen(kNotSetUp));
    // A pseudo-terminal in cooked mode adds the CR itself.
    const char* end = OsTerminalAddsCr(1) ? "\n" : "\r\n";
    OsWriteAll(1, reinterpret_cast<const uint8_t*>(end), strlen(end));
  } else {
    ConsoleStdLine(error);
  }
  RtExit(1);
}

// A door that cannot go on says so to the caller in one plain line; the
// why is on standard error and in the sysop's log.
static void TellCallerOnFatal() {
  if (!RtEndFatal() || DoorIsLocal()) return;
  char line[100];
  // A pseudo-terminal given back its cooked mode adds the CR itself.
  const char* end = OsTerminalAddsCr(DoorHandle()) ? "\n" : "\r\n";
  int len = snprintf(line, sizeof line, "Tazvik cannot run: error %d on this BBS. Please tell the sysop.%s", RtEndCode(), end);
  // The end waits for no one: a caller who reads nothing is not waited for.
  DoorSetStallTimeout(kDoorLeaveStallMs);
  DoorWireSend(reinterpret_cast<const uint8_t*>(line), static_cast<size_t>(len));
}

// After a rewrite of the table: the bulletins, and a line in the log
// when one of them could not be written.
static DropInfo gDrop;  // the drop file's facts, when there is one

static void AfterTableRewrite(const HighScoreTable& table) {
  const std::string bbs(reinterpret_cast<const char*>(gDrop.bbs.ch), gDrop.bbs.len);
  std::string failed = BulletinWriteBeside(table, bbs.c_str());
  if (!failed.empty()) LogNote(failed.c_str());
}

static const char kUsage[] =
    "usage: tazvik HANDLE [DEMO | WATCH] [-D DROPFILE] [--telnet] [--utf8] [--vt-keys]\n"
    "              [--no-local]\n"
    "       tazvik -D DROPFILE [DEMO | WATCH] [OPTION ...]\n"
    "       tazvik --help | --version\n";

int main(int argc, char** argv) {
  // Asked for by a person at a shell: a BBS always gives a handle or -D first.
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return fputs(kUsage, stdout) < 0;
  if (argc == 2 && strcmp(argv[1], "--version") == 0) return printf("tazvik %s\n", TAZVIK_VERSION) < 0;
  RtInstallNewHandler();
  OsInstallSignals(1);
  ConsoleSetup();

  CmdLine cmd;
  if (!CmdLineParse(argc, argv, cmd)) {
    ConsoleStdLine("Tazvik <handle>");
    RtExit(1);
  }

  DropInfo& drop = gDrop;
  int16_t handle = cmd.handle;
  GameSetup game;
  game.demo = cmd.demo;
  game.tableRewritten = AfterTableRewrite;
  game.afterHallOfFame = LeagueShowStandings;
  game.note = LogNote;
  if (cmd.dropPath) {
    char error[kDropErrorSize];
    if (!DropRead(cmd.dropPath, cmd.hasHandle, drop, error)) EndOnBadDropFile(cmd, error);
    // Several BBSes write a wrong handle: the command line's wins.
    if (!cmd.hasHandle) handle = DropHandle(drop);
    DoorSetTermMode(drop.emulation == kDropAvatar ? kDoorAvatar : drop.emulation == kDropAnsi ? kDoorAnsi : kDoorPlain);
    DoorSetTimeLimit(drop.secondsLeft);  // counted from the door's start
    game.callerName = drop.name;
  }

  LogStartInfo start;
  start.drop = cmd.dropPath ? &drop : nullptr;
  start.handle = handle;
  start.termMode = DoorCurrentTermMode();
  LogStart(start);

  RtAddExitProc(TellCallerOnFatal);
  DoorLine line;
  line.telnet = cmd.telnet;
  line.utf8 = cmd.utf8;
  line.vtKeys = cmd.vtKeys;
  DoorOpen(static_cast<uint16_t>(handle), line, !cmd.noLocal);
  // Before the terminal settings come back: the last bytes go out raw.
  RtAddExitProc(DoorLeaveCaller);
  if (DoorCurrentTermMode() == kDoorPlain) {
    DoorWrite(Text(kPlainNotice));
    DoorEnd(kDoorEndNoAnsi, 0);
  }
  if (cmd.watch) {
    WatchSetup watch;
    watch.league = LeagueWatchShelf;
    WatchRun(watch);
  } else {
    RunGame(game);
  }
  RtExit(0);
}
