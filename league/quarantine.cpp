// Refused packets moved aside, each with its line in the log.
#include "league/quarantine.h"

#include "league/log.h"
#include "sys/dir.h"
#include "sys/wholefile.h"
#include "sys/path.h"

void LeagueQuarantine(const LeagueConfig& config, const std::string& path, const std::string& why) {
  const std::string dir = RtPathJoin(config.doorDir, kLeagueQuarantineDir), name = RtBaseName(path);
  RtMakeDirectories(dir.c_str());
  std::string target = RtPathJoin(dir, name);
  for (int n = 1; RtPathKindOf(target.c_str()) != kRtPathNone; n++)
    target = RtPathJoin(dir, name + "." + std::to_string(n));
  bool moved = RtMoveFile(path.c_str(), target.c_str());
  LeagueLog(config, "quarantine: " + name + ": " + why + (moved ? "" : " (could not be moved: left in place)"));
}
