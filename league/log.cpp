// The league's log lines, each sized to fit whole.
#include "league/log.h"

#include "sys/os.h"
#include "sys/path.h"
#include "text/logline.h"

void LeagueLog(const LeagueConfig& config, const std::string& what) {
  const std::string who = "league " + config.id + " pid " + std::to_string(OsProcessId());
  std::string line(who.size() + what.size() + kLogLineFrame, '\0');
  LogLineAppend(RtPathJoin(config.doorDir, kLogLineFile).c_str(), who.c_str(), what.data(), what.size(),
                line.data(), line.size());
}
