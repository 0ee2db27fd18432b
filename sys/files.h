// What the file units of sys/ share: the longest path kept, the real file
// behind a symbolic link, and a system error as an exit code.
#pragma once
#include <cstddef>

constexpr size_t kRtPathMax = 4096;

// The system's error code for the last failed call, never 0.
int RtSystemError();
// Copies name into dest, cut to size - 1 bytes.
void RtCopyName(char* dest, size_t size, const char* name);
// Where a file really is: the resolved target of a symlink, else the name
// as given (kRtPathMax bytes of room in out).
void RtRealName(const char* name, char* out);
// The file `name` in the directory of `real` (kRtPathMax bytes in out).
void RtBeside(const char* real, const char* name, char* out);
