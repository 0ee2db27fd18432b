// The entry: the command line, the door, one game.
#include "console/console.h"
#include "door/input.h"
#include "game/cmdline.h"
#include "game/flow.h"
#include "sys/os.h"
#include "sys/runtime.h"

int main(int argc, char** argv) {
  RtInstallNewHandler();
  OsInstallSignals(1);
  ConsoleSetup();

  CmdLine cmd;
  if (!CmdLineParse(argc, argv, cmd) || !cmd.hasHandle) {
    ConsoleStdLine("Tazvik <handle>");
    RtExit(1);
  }

  LocalView = !cmd.noLocal;
  DoorOpen(static_cast<uint16_t>(cmd.handle));
  DemoMode = cmd.demo;
  RunGame();
  RtExit(0);
}
