// Directories: what is at a path, listing entries, making and removing
// directories.
#pragma once

enum RtPathKind { kRtPathNone, kRtPathFile, kRtPathDirectory };
// What is at a path (a file, a directory, or nothing the program can see).
RtPathKind RtPathKindOf(const char* path);

// Calls each(name, context) for every entry of dir; false when dir cannot
// be read.
bool RtListDirectory(const char* dir, void (*each)(const char* name, void* context), void* context);

// Makes the directory and every missing parent, 0777 less the umask (a
// mailer in the same group may have to write there); true when it is a
// directory afterwards.
bool RtMakeDirectories(const char* path);

// Removes an empty directory; false when it could not be removed.
bool RtRemoveDirectory(const char* path);
