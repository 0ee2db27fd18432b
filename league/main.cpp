// tazvik-league: the league beside the door, for the BBS's timed event.
//   tazvik-league keygen [--config PATH] [KEYFILE]
//   tazvik-league run [--config PATH]
//   tazvik-league status [--config PATH]
//   tazvik-league --help | --version
// The configuration is league.ini in the current directory unless --config
// names another; the door directory is the directory it lies in.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "league/run.h"

// Asked for, on standard output with status 0; otherwise a command line
// it did not understand.
static int Usage(FILE* to = stderr, int status = 2) {
  std::fprintf(to,
               "usage: tazvik-league keygen [--config PATH] [KEYFILE]\n"
               "       tazvik-league run [--config PATH]\n"
               "       tazvik-league status [--config PATH]\n"
               "       tazvik-league --help | --version\n");
  return status;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "--help") return Usage(stdout, 0);
  if (command == "--version") return std::printf("tazvik-league %s\n", TAZVIK_VERSION) < 0;
  std::string config = "league.ini", keyFile;
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (command == "keygen" && keyFile.empty() && arg.rfind("-", 0) != 0) {
      keyFile = arg;
    } else {
      return Usage();
    }
  }
  ConsoleSetup();
  if (command == "keygen") return LeagueCommandKeygen(config, keyFile);
  if (command == "run") return LeagueCommandRun(config);
  if (command == "status") return LeagueCommandStatus(config);
  return Usage();
}
