// Directories: what is at a path, and listing entries.
#pragma once

enum RtPathKind { kRtPathNone, kRtPathFile, kRtPathDirectory };
// What is at a path (a file, a directory, or nothing the program can see).
RtPathKind RtPathKindOf(const char* path);

// Calls each(name, context) for every entry of dir; false when dir cannot
// be read.
bool RtListDirectory(const char* dir, void (*each)(const char* name, void* context), void* context);
