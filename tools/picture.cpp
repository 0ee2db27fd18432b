// Off-screen pictures on the console model.
#include "tools/picture.h"

#include "door/door.h"
#include "door/input.h"
#include "door/mirror.h"
#include "text/codes.h"

void PictureDraw(const std::function<void()>& draw, ConsoleSnapshot& shot) {
  ConsoleSnapshot saved;
  ConsoleTakeSnapshot(saved);
  const MirrorSaved mirror = MirrorSave();
  const bool abort = AbortFlag;
  const DoorOffScreen output = DoorBeginOffScreen();  // nothing goes to the caller
  MirrorReset();
  ConsoleSetAttr(PcAttr(kLightGray, kBlack));
  ConsoleClear();
  const uint32_t scrolls = ConsoleScrolls();
  draw();
  ConsoleTakeSnapshot(shot);
  shot.scrolls = ConsoleScrolls() - scrolls;

  ConsoleRestoreSnapshot(saved);
  MirrorRestore(mirror);
  DoorEndOffScreen(output);
  DoorSetAbort(abort);
}
