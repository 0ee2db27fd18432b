// Off-screen pictures on the console model.
#include "tools/picture.h"

#include "door/door.h"
#include "text/codes.h"

void PictureDraw(const std::function<void()>& draw, ConsoleSnapshot& shot) {
  ConsoleSnapshot saved;
  ConsoleTakeSnapshot(saved);
  const DoorOffScreen door = DoorBeginOffScreen();  // nothing goes to the caller
  ConsoleSetAttr(PcAttr(kLightGray, kBlack));
  ConsoleClear();
  const uint32_t scrolls = ConsoleScrolls();
  draw();
  ConsoleTakeSnapshot(shot);
  shot.scrolls = ConsoleScrolls() - scrolls;

  ConsoleRestoreSnapshot(saved);
  DoorEndOffScreen(door);
}
