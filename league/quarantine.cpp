// Refused packets moved aside, each with its line in the log.
#include "league/quarantine.h"

#include "league/log.h"
#include "sys/dir.h"
#include "sys/wholefile.h"

static std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void LeagueQuarantine(const LeagueConfig& config, const std::string& path, const std::string& why) {
  const std::string dir = LeaguePathIn(config.doorDir, kLeagueQuarantineDir), name = BaseName(path);
  RtMakeDirectory(dir.c_str());
  std::string target = LeaguePathIn(dir, name);
  for (int n = 1; RtPathKindOf(target.c_str()) != kRtPathNone; n++)
    target = LeaguePathIn(dir, name + "." + std::to_string(n));
  bool moved = RtMoveFile(path.c_str(), target.c_str());
  LeagueLog(config, "quarantine: " + name + ": " + why + (moved ? "" : " (could not be moved: left in place)"));
}
