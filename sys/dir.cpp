// What is at a path, the entries of a directory, making and removing one.
#include "sys/dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

bool RtMakeDirectories(const char* path) {
  if (RtPathKindOf(path) == kRtPathDirectory) return true;  // the usual case: one call
  std::string p = path;
  for (size_t i = 1; i <= p.size(); i++) {
    if (i < p.size() && p[i] != '/') continue;
    std::string part = p.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return RtPathKindOf(path) == kRtPathDirectory;
}

bool RtRemoveDirectory(const char* path) { return rmdir(path) == 0; }
