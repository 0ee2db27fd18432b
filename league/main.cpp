// tazvik-league: the league beside the door, for the BBS's timed event.
//   tazvik-league keygen [--config PATH] [KEYFILE]
//   tazvik-league pubkey [--config PATH] [KEYFILE]
//   tazvik-league run [--config PATH]
//   tazvik-league status [--config PATH]
//   tazvik-league trust [--config PATH] ADDRESS KEY
//   tazvik-league resume [--config PATH] BUNDLE
//   tazvik-league --help | --version
// The configuration is league.ini in the current directory unless --config
// names another; the door directory is the directory it lies in.
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "league/commands.h"

// To stderr with code 2 for a command line not understood; --help asks
// for it on stdout.
static int Usage(FILE* to = stderr, int code = 2) {
  std::fprintf(to,
               "usage: tazvik-league keygen [--config PATH] [KEYFILE]\n"
               "       tazvik-league pubkey [--config PATH] [KEYFILE]\n"
               "       tazvik-league run [--config PATH]\n"
               "       tazvik-league status [--config PATH]\n"
               "       tazvik-league trust [--config PATH] ADDRESS KEY\n"
               "       tazvik-league resume [--config PATH] BUNDLE\n"
               "       tazvik-league --help | --version\n");
  return code;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "--help") return Usage(stdout, 0);
  if (command == "--version") return std::printf("tazvik-league %s\n", TAZVIK_VERSION) < 0;
  std::string config = "league.ini", keyFile;
  std::vector<std::string> words;  // trust's and resume's
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if ((command == "keygen" || command == "pubkey") && keyFile.empty() && arg.rfind("-", 0) != 0) {
      keyFile = arg;
    } else if ((command == "trust" || command == "resume") && arg.rfind("-", 0) != 0) {
      words.push_back(arg);
    } else {
      return Usage();
    }
  }
  ConsoleSetup();
  if (command == "keygen") return LeagueCommandKeygen(config, keyFile);
  if (command == "pubkey") return LeagueCommandPubkey(config, keyFile);
  if (command == "run") return LeagueCommandRun(config);
  if (command == "status") return LeagueCommandStatus(config);
  if (command == "trust" && words.size() == 2) return LeagueCommandTrust(config, words[0], words[1]);
  if (command == "resume" && words.size() == 1) return LeagueCommandResume(config, words[0]);
  return Usage();
}
