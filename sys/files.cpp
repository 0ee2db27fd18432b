// What the file units share: names, the real file behind a link, errors.
#include "sys/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The system's error code for a failed file operation (never 0).
int RtSystemError() { return errno > 0 ? errno : 5; }

void RtCopyName(char* dest, size_t size, const char* name) {
  size_t n = strlen(name);
  if (n >= size) n = size - 1;
  memcpy(dest, name, n);
  dest[n] = 0;
}

// Where a file really is: the whole resolved target of a symlink, else
// the name as given.
void RtRealName(const char* name, char* out) {
  struct stat st;
  char resolved[PATH_MAX];
  if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode) && realpath(name, resolved)) {
    RtCopyName(out, kRtPathMax, resolved);
  } else {
    RtCopyName(out, kRtPathMax, name);
  }
}

// The file `name` in the directory of `real`.
void RtBeside(const char* real, const char* name, char* out) {
  const char* slash = strrchr(real, '/');
  if (!slash) {
    RtCopyName(out, kRtPathMax, name);
  } else {
    snprintf(out, kRtPathMax, "%.*s/%s", static_cast<int>(slash - real), real, name);
  }
}
