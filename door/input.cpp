// Door start-up and key input (placeholder).
#include "door/input.h"

#include "console/console.h"
#include "door/door.h"
#include "sys/os.h"
#include "sys/runtime.h"

bool AbortFlag = false;
bool HaltOnTimeout = true;

void DoorOpen(uint16_t handle) {
  LocalMode = handle == 0;
  CommHandle = handle;
}
uint8_t DoorReadKey() { return 27; }
uint16_t DoorReadKeyExt() { return 27; }
int16_t DoorKeysWaiting() { return 0; }
void DoorStuffKeys(const Text&) {}
void DoorReadLine(Text&, int16_t) {}
void DoorExitHook() {}
int ReadOneChar() { return -1; }
void InputThread() {}
void DoorSetKeyTimeout(int32_t) {}
void DoorResetForTest() {}
void DoorCheckCarrier() {}
