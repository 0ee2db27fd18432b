// The entry: the command line and the drop file, the sysop's log, the
// door, one game.
#include "console/console.h"
#include "door/door.h"
#include "door/input.h"
#include "bbs/cmdline.h"
#include "bbs/dropfile.h"
#include "game/flow.h"
#include "game/highscore.h"
#include "bbs/sysoplog.h"
#include "league/screen.h"
#include "tools/bulletin.h"
#include "sys/os.h"
#include "sys/exit.h"

// A caller without cursor codes cannot see the game: plain text only.
static const char kPlainNotice[] =
    "Tazvik needs a terminal that shows ANSI colours and cursor codes.\r\n"
    "Please choose ANSI in your settings and come back.\r\n";

int main(int argc, char** argv) {
  RtInstallNewHandler();
  OsInstallSignals(1);
  ConsoleSetup();

  CmdLine cmd;
  if (!CmdLineParse(argc, argv, cmd)) {
    ConsoleStdLine("Tazvik <handle>");
    RtExit(1);
  }

  static DropInfo drop;
  int16_t handle = cmd.handle;
  if (cmd.dropPath) {
    char error[kDropErrorSize];
    if (!DropRead(cmd.dropPath, cmd.hasHandle, drop, error)) {
      ConsoleStdLine(error);
      RtExit(1);
    }
    // Several BBSes write a wrong handle: the command line's wins.
    if (!cmd.hasHandle) handle = DropHandle(drop);
    TermMode = drop.emulation == kDropAvatar ? 0 : drop.emulation == kDropAnsi ? 1 : 2;
    DoorSetTimeLimit(drop.secondsLeft);  // counted from the door's start
    CallerName = drop.name;
  }

  LogStartInfo start;
  start.drop = cmd.dropPath ? &drop : nullptr;
  start.handle = handle;
  start.termMode = TermMode;
  LogStart(start);

  LocalView = !cmd.noLocal;
  DoorLine line;
  line.telnet = cmd.telnet;
  line.utf8 = cmd.utf8;
  line.vtKeys = cmd.vtKeys;
  DoorOpen(static_cast<uint16_t>(handle), line);
  if (TermMode > 1) {
    DoorWrite(Text(kPlainNotice));
    DoorEnd(kDoorEndNoAnsi, 0);
  }
  DemoMode = cmd.demo;
  GameHooks hooks;
  hooks.tableRewritten = BulletinAfterRewrite;
  hooks.afterHallOfFame = LeagueShowStandings;
  RunGame(hooks);
  RtExit(0);
}
