// tazvik-check [DIR]: tells a sysop what would break the game in a door
// directory. Exit status 0 when everything is playable, 1 otherwise.
// tazvik-check --html OUT [DIR]: the same, and a page OUT with every
// screen and level as a caller sees them.
// tazvik-check --bulletins [DIR]: the hall-of-fame bulletins from DIR's
// table, as a game writes them after every change to it.
// tazvik-check --replay FILE [DIR]: re-plays a game's record against DIR's
// levels; exit status 0 and the total as the last line when it holds, 1
// and one line saying where and why it departs.
// tazvik-check --cast FILE [DIR]: the same game, when it holds, as an
// asciicast on standard output.
// tazvik-check --help: the usage, exit status 0; a command line it does
// not understand gets the same usage with exit status 2.
// tazvik-check --version: the version.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "game/record.h"
#include "game/replay.h"
#include "sys/datetext.h"
#include "tools/bulletin.h"
#include "tools/cast.h"
#include "tools/checker.h"
#include "tools/preview.h"
#include "sys/textfile.h"
#include "sys/wholefile.h"

static int Usage(int status) {
  std::printf("usage: tazvik-check [DIR]\n"
              "       tazvik-check --html OUT [DIR]\n"
              "       tazvik-check --bulletins [DIR]\n"
              "       tazvik-check --replay FILE [DIR]\n"
              "       tazvik-check --cast FILE [DIR]\n"
              "       tazvik-check --help | --version\n");
  return status;
}

static int Bulletins(const std::string& dir) {
  HighScoreTable table;
  HighScoreClear(table);
  RtFile file;
  if (RtOpenRead(file, (dir + "/Tazvik.HiS").c_str())) {
    bool ok = HighScoreRead(file, table);
    RtClose(file);
    if (!ok) {
      std::printf("problem: %s/Tazvik.HiS: a score is not a 32-bit number; nothing written\n", dir.c_str());
      return 1;
    }
  } else {
    std::printf("note: %s/Tazvik.HiS: missing; the bulletins show an empty table\n", dir.c_str());
  }
  if (!BulletinWriteAll(table, dir)) {
    std::printf("problem: %s: the bulletins could not all be written: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("%s: wrote %s, %s and %s\n", dir.c_str(), kBulletinAns, kBulletinText, kBulletinHtml);
  return 0;
}

// A name from a record, every control byte a blank, as UTF-8.
static std::string Shown(const Text30& name) {
  std::string out;
  Text30 printable = TextPrintable(name);
  for (int i = 0; i < printable.len; i++) out += ConsoleUtf8Of(printable.ch[i]);
  return out;
}

static int Replay(const std::string& file, const std::string& dir) {
  GameRecord record;
  ReplayVerdict v = ReplayFile(file, dir, record);
  if (v.fault != kReplayHolds) {
    std::printf("%s: %s\n", file.c_str(), v.why.c_str());
    return 1;
  }
  Digest game;
  RecordGameIdentity(record, game);
  char id[kDigestHexLength + 1], start[20], end[20];
  DigestHex(game, id);
  OsUtcStamp(record.startUtc, start);
  OsUtcStamp(record.endUtc, end);
  std::printf("%s: %s, %zu %s, %lld steps, %s to %s UTC, game %s\n", file.c_str(), Shown(record.name).c_str(),
              record.levels.size(), record.levels.size() == 1 ? "level" : "levels", static_cast<long long>(v.steps),
              start, end, id);
  std::printf("%d\n", v.total);
  return 0;
}

// The cast goes to standard output, anything else to standard error.
static int Cast(const std::string& file, const std::string& dir) {
  GameRecord record;
  ReplayVerdict v = ReplayFile(file, dir, record);
  if (v.fault != kReplayHolds) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), v.why.c_str());
    return 1;
  }
  std::string cast;
  if (!CastGame(record, dir, dir, cast)) {
    std::fprintf(stderr, "%s: a level of %s cannot be loaded\n", file.c_str(), dir.c_str());
    return 1;
  }
  return std::fwrite(cast.data(), 1, cast.size(), stdout) == cast.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  std::string first = argc > 1 ? argv[1] : "";
  std::string file;  // OUT of --html, FILE of --replay and --cast
  int rest = 1;  // index of DIR
  if (first == "--help") {
    return Usage(0);
  } else if (first == "--version") {
    return std::printf("tazvik-check %s\n", TAZVIK_VERSION) < 0;
  } else if (first == "--bulletins") {
    rest = 2;
  } else if (first == "--html" || first == "--replay" || first == "--cast") {
    if (argc < 3) return Usage(2);
    file = argv[2];
    rest = 3;
  } else if (first.rfind("--", 0) == 0) {
    return Usage(2);
  }
  if (argc > rest + 1) return Usage(2);
  std::string dir = argc == rest + 1 ? argv[rest] : ".";
  ConsoleSetup();
  if (first == "--bulletins") return Bulletins(dir);
  if (first == "--replay") return Replay(file, dir);
  if (first == "--cast") return Cast(file, dir);

  CheckReport report = CheckDirectory(dir);
  for (const std::string& p : report.problems) std::printf("problem: %s\n", p.c_str());
  for (const std::string& n : report.notes) std::printf("note: %s\n", n.c_str());
  if (report.problems.empty()) std::printf("%s: everything is playable\n", dir.c_str());
  if (!file.empty()) {
    std::string page = PreviewPage(dir, report);
    if (!RtReplaceWhole(file.c_str(), page.data(), page.size())) {
      std::printf("problem: %s: cannot be written: %s\n", file.c_str(), std::strerror(errno));
      return 1;
    }
    std::printf("wrote %s\n", file.c_str());
  }
  return report.problems.empty() ? 0 : 1;
}
