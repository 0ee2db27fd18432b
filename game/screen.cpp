// Screen files, sent unchanged in blocks of one text each.
#include "game/screen.h"

#include <cstring>

#include "door/door.h"
#include "game/colours.h"
#include "sys/textfile.h"

void ShowScreen(const Text& name) {
  char path[256];
  TextToCString(name, path);
  ShowScreenAt(path, name);
}

void ShowScreenAt(const char* path, const Text& name) {
  DoorSetColor(kColorScreen);
  DoorClrScr();
  RtFile file;
  if (!RtOpenRead(file, path)) {
    Text message("Screen missing : ");
    message.Append(name);
    DoorWrite(message);
    return;
  }
  Text block;
  do {
    block.len = static_cast<uint8_t>(RtReadBlock(file, block.ch, 255));
    DoorWrite(block);
  } while (block.len == 255);
  RtClose(file);
}
