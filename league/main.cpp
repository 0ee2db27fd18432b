// tazvik-league: the league beside the door, for the BBS's timed event.
//   tazvik-league keygen [--config PATH] [KEYFILE]
//   tazvik-league run [--config PATH]
//   tazvik-league status [--config PATH]
//   tazvik-league trust [--config PATH] ADDRESS KEY
//   tazvik-league resume [--config PATH] BUNDLE
// The configuration is league.ini in the current directory unless --config
// names another; the door directory is the directory it lies in.
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "league/run.h"
#include "league/trust.h"

static int Usage() {
  std::fprintf(stderr,
               "usage: tazvik-league keygen [--config PATH] [KEYFILE]\n"
               "       tazvik-league run [--config PATH]\n"
               "       tazvik-league status [--config PATH]\n"
               "       tazvik-league trust [--config PATH] ADDRESS KEY\n"
               "       tazvik-league resume [--config PATH] BUNDLE\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  std::string config = "league.ini", keyFile;
  std::vector<std::string> words;  // trust's and resume's
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (command == "keygen" && keyFile.empty() && arg.rfind("-", 0) != 0) {
      keyFile = arg;
    } else if ((command == "trust" || command == "resume") && arg.rfind("-", 0) != 0) {
      words.push_back(arg);
    } else {
      return Usage();
    }
  }
  ConsoleSetup();
  if (command == "keygen") return LeagueCommandKeygen(config, keyFile);
  if (command == "run") return LeagueCommandRun(config);
  if (command == "status") return LeagueCommandStatus(config);
  if (command == "trust" && words.size() == 2) return LeagueCommandTrust(config, words[0], words[1]);
  if (command == "resume" && words.size() == 1) return LeagueCommandResume(config, words[0]);
  return Usage();
}
