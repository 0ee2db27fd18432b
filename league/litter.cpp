// Temporary files of a killed pass, cleared under the league's lock.
#include "league/litter.h"

#include <string>
#include <vector>

#include "league/games.h"
#include "league/kept.h"
#include "league/mail.h"
#include "sys/dir.h"
#include "sys/wholefile.h"
#include "sys/os.h"
#include "sys/path.h"

struct StaleScan {
  const std::string* dir;
  const std::string* prefix;
};

// "<prefix...>.<pid>.tmp" whose pid no longer runs.
static void RemoveIfStale(const char* entry, void* context) {
  const StaleScan& scan = *static_cast<const StaleScan*>(context);
  std::string name = entry;
  const size_t tmp = 4;  // ".tmp"
  if (name.size() <= scan.prefix->size() + tmp || name.rfind(*scan.prefix, 0) != 0 ||
      name.compare(name.size() - tmp, tmp, ".tmp") != 0)
    return;
  size_t dot = name.rfind('.', name.size() - tmp - 1);
  if (dot == std::string::npos || dot + 1 < scan.prefix->size()) return;
  std::string digits = name.substr(dot + 1, name.size() - tmp - dot - 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return;
  if (!OsProcessAlive(std::stoi(digits))) RtRemoveFile(RtPathJoin(*scan.dir, name).c_str());
}

static void CleanStale(const std::string& dir, const std::string& prefix) {
  StaleScan scan{&dir, &prefix};
  RtListDirectory(dir.c_str(), RemoveIfStale, &scan);
}

static void EachName(const char* entry, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(entry);
}

void LeagueLitterClear(const LeagueConfig& config) {
  CleanStale(config.doorDir, "Tazvik-league.");
  CleanStale(LeagueKeptDir(config), "");
  CleanStale(RtPathJoin(LeagueKeptDir(config), kLeagueRecordsDir), "");
  CleanStale(RtPathJoin(config.doorDir, kLeagueGamesDir), "");
  const std::string packets = config.id + "-";
  CleanStale(config.spool, packets);
  std::vector<std::string> names;
  RtListDirectory(config.spool.c_str(), EachName, &names);
  for (const std::string& name : names)
    if (name.rfind("to-", 0) == 0) CleanStale(RtPathJoin(config.spool, name), packets);
  // The flow files the pass rewrites: the members' on the hub.
  LeagueOutboundConfig outbound = LeagueMailOutbound(config);
  for (const LeagueMemberConfig& m : config.members) {
    std::string flow = LeagueOutboundFlowPath(outbound, m.address, kLeagueOutboundHold);
    CleanStale(RtDirOf(flow), RtBaseName(flow) + ".");
  }
}
