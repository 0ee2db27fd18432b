// tazvik-check [DIR]: tells a sysop what would break the game in a door
// directory. Exit status 0 when everything is playable, 1 otherwise.
#include <cstdio>

#include "console/console.h"
#include "game/checker.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::printf("usage: tazvik-check [DIR]\n");
    return 2;
  }
  std::string dir = argc == 2 ? argv[1] : ".";
  ConsoleSetup();
  CheckReport report = CheckDirectory(dir);
  for (const std::string& p : report.problems) std::printf("problem: %s\n", p.c_str());
  for (const std::string& n : report.notes) std::printf("note: %s\n", n.c_str());
  if (report.problems.empty()) std::printf("%s: everything is playable\n", dir.c_str());
  return report.problems.empty() ? 0 : 1;
}
