// Off-screen pictures on the console model.
#include "game/picture.h"

#include "door/door.h"
#include "door/input.h"
#include "door/mirror.h"
#include "text/codes.h"

void PictureDraw(const std::function<void()>& draw, ConsoleSnapshot& shot) {
  ConsoleSnapshot saved;
  ConsoleTakeSnapshot(saved);
  const uint8_t state = MirrorState;
  const Text50 esc = EscBuffer;
  const MirrorCursor cursor = SavedCursor;
  const bool mirrorOnly = DoorMirrorOnly;
  const uint8_t mode = TermMode;
  const bool abort = AbortFlag;

  DoorMirrorOnly = true;  // nothing goes to the caller
  TermMode = 1;
  MirrorReset();
  ConsoleAttr = PcAttr(kLightGray, kBlack);
  ConsoleClear();
  const uint32_t scrolls = ConsoleScrolls();
  draw();
  ConsoleTakeSnapshot(shot);
  shot.scrolls = ConsoleScrolls() - scrolls;

  ConsoleRestoreSnapshot(saved);
  MirrorState = state;
  EscBuffer = esc;
  SavedCursor = cursor;
  DoorMirrorOnly = mirrorOnly;
  TermMode = mode;
  AbortFlag = abort;
}
