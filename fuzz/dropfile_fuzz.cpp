// The drop-file reader over any file content, with and without a handle
// on the command line (the input's last bit).
//
// Checked: a refusal is one line naming the file, without a control byte
// (it goes to the sysop's screen); an accepted file gives a name of at most
// 30 characters without control bytes and not starting with a blank, a time
// left of no limit or at most a day, a known terminal, and a connection the
// door can use: 0 local, 1 standard input/output, or a descriptor above 0.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "bbs/dropfile.h"
#include "sys/textfile.h"

static RtFile File;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DropInfo info;
  char error[kDropErrorSize];
  bool handleGiven = size > 0 && (data[size - 1] & 1) != 0;
  RtOpenMemory(File, data, size);
  info = DropInfo{};
  error[0] = 0;
  if (!DropParse(File, "drop.sys", handleGiven, info, error)) {
    FUZZ_CHECK(strncmp(error, "Drop file drop.sys", 18) == 0);
    for (const char* p = error; *p; p++) FUZZ_CHECK(static_cast<uint8_t>(*p) >= ' ' && *p != 127);
    return 0;
  }
  FUZZ_CHECK(info.name.len <= 30);
  for (int i = 0; i < info.name.len; i++) FUZZ_CHECK(info.name.ch[i] >= ' ');
  if (info.name.len > 0) FUZZ_CHECK(info.name.ch[0] != ' ');
  FUZZ_CHECK(info.secondsLeft >= 0 && info.secondsLeft <= 86400);
  FUZZ_CHECK(info.emulation == kDropAscii || info.emulation == kDropAnsi || info.emulation == kDropAvatar);
  int16_t handle = DropHandle(info);
  if (info.local) {
    FUZZ_CHECK(handle == 0);
  } else if (info.kind == kDropDoorSys) {
    FUZZ_CHECK(handle == 1);
  } else if (!handleGiven) {
    FUZZ_CHECK(handle >= 1);
  }
  return 0;
}
