// What is at a path, and the entries of a directory.
#include "sys/dir.h"

#include <dirent.h>
#include <sys/stat.h>

RtPathKind RtPathKindOf(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return kRtPathNone;
  return S_ISDIR(st.st_mode) ? kRtPathDirectory : kRtPathFile;
}

bool RtListDirectory(const char* dir, void (*each)(const char* name, void* context), void* context) {
  DIR* d = opendir(dir);
  if (!d) return false;
  while (dirent* e = readdir(d)) each(e->d_name, context);
  closedir(d);
  return true;
}
