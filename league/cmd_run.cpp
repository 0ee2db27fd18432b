// run: one maintenance pass, and a line of what it did.
#include <cstdio>

#include "league/commands.h"
#include "league/pass.h"

// Reads the configuration, loads the key it names, hands both to LeagueRunPass and prints the
// report: one summary line, then a line for each entry of its sent and mail lists. When the pass
// fails, only its reason is printed and the exit code is 1.
int LeagueCommandRun(const std::string& configPath) {
  LeagueConfig config;
  LeagueKeyPair key;
  if (!LeagueCommandConfig(configPath, config) || !LeagueCommandKey(config, key)) return 1;
  LeagueRunReport report;
  std::string fault;
  if (!LeagueRunPass(config, key, report, fault)) {
    std::fprintf(stderr, "tazvik-league: %s\n", fault.c_str());
    return 1;
  }
  std::printf("league %s: %d taken, %d quarantined, %d of other leagues left; standings %s\n", config.id.c_str(),
              report.taken, report.refused, report.others, report.standingsWritten ? "written" : "unchanged");
  for (const std::string& s : report.sent) std::printf("sent %s\n", s.c_str());
  for (const std::string& m : report.mail) std::printf("mail: %s\n", m.c_str());
  return 0;
}
