// Paths taken apart and put together: a name in a directory, the
// directory a path is in, the last name of a path.
#pragma once
#include <string>

// name in dir, with one slash between them. An absolute or an empty name
// stands as it is, and so does a name in "." or "" (the current
// directory), so that a relative name stays relative.
std::string RtPathJoin(const std::string& dir, const std::string& name);
// The directory of path: "." for a bare name, "/" for a name in the root.
std::string RtDirOf(const std::string& path);
// What follows the last slash (all of path when it has none).
std::string RtBaseName(const std::string& path);
