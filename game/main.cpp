// The entry: the handle from the command line, the door, one game.
#include "console/console.h"
#include "door/input.h"
#include "game/flow.h"
#include "sys/os.h"
#include "sys/runtime.h"
#include "text/text.h"

int main(int argc, char** argv) {
  RtInstallNewHandler();
  OsInstallSignals(1);
  ConsoleSetup();

  int16_t handle = 0;
  if (argc < 2 || !ParseNumber(Text(argv[1]), handle)) {
    ConsoleStdLine("Tazvik <handle>");
    RtExit(1);
  }

  DoorOpen(static_cast<uint16_t>(handle));
  for (int i = 2; i < argc; i++) {
    if (UpCaseText(Text(argv[i])) == "DEMO") DemoMode = true;
  }
  RunGame();
  RtExit(0);
}
