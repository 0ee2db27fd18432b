// The league over the real mailer on loopback: a hub and N members (20 by
// default), each with its own binkd server, door directory and table of
// fifteen ten-level games with their records (bench/games.h). One
// full cycle as the sysops' timed events run it, every member at once:
// members `run`, members `binkd -p`, hub `run`, members `binkd -p -P hub`,
// members `run`. Timed until every member's standings equal the hub's; the
// bytes binkd moved for each member come from the members' binkd logs.
//   tazvik-bench-league-mail [MEMBERS]
// Prints ROW lines for bench/run.sh; the phases go to standard error.
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/games.h"
#include "game/record.h"
#include "tests/support/binkd.h"
#include "tests/support/launch.h"

namespace fs = std::filesystem;

namespace {

struct Bbs {
  std::string address, name, door, publicKey;
  BinkdSite site;
  pid_t server = -1;
};

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Keygen(const Bbs& b) {
  std::string command = "cd '" + b.door + "' && '" TAZVIK_LEAGUE_BINARY "' keygen";
  FILE* p = popen(command.c_str(), "r");
  char line[256] = {};
  if (!p || !fgets(line, sizeof line, p)) line[0] = 0;
  if (p) pclose(p);
  std::string key = line;
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  return key;
}

pid_t StartRun(const Bbs& b) {
  LaunchPlan plan;
  plan.binary = TAZVIK_LEAGUE_BINARY;
  plan.args = {"run"};
  plan.dir = b.door;
  plan.socket = false;
  return Launch(plan).pid;
}

// Starts one process per BBS and waits for them all.
template <typename Start>
void AtOnce(const std::vector<Bbs*>& who, Start start) {
  std::vector<pid_t> pids;
  for (Bbs* b : who) pids.push_back(start(*b));
  for (pid_t pid : pids)
    if (pid > 0) BinkdWait(pid, 60000);
}

// Bytes sent and received in the sessions logged ("S/R: 1/1 (128/2300 bytes)").
long LoggedBytes(const std::string& log) {
  long total = 0;
  std::istringstream in(Read(log));
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find("S/R: ");
    if (at == std::string::npos || line.find("done (") == std::string::npos) continue;
    size_t open = line.find('(', at);
    long sent = 0, received = 0;
    if (open != std::string::npos && sscanf(line.c_str() + open, "(%ld/%ld bytes)", &sent, &received) == 2)
      total += sent + received;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 20;
  if (BinkdBinary().empty()) {
    fprintf(stderr, "binkd is not installed (scripts/deps.sh)\n");
    return 1;
  }
  char tmpl[] = "/tmp/tazvik-bench-mail-XXXXXX";
  std::string root = mkdtemp(tmpl);
  std::vector<Bbs> bbs(static_cast<size_t>(count) + 1);
  std::vector<Bbs*> members;
  for (int i = 0; i <= count; i++) {
    Bbs& b = bbs[static_cast<size_t>(i)];
    b.address = "77:1/" + std::to_string(i + 1);
    b.name = i == 0 ? "League Hub" : "Member " + std::to_string(i) + " BBS";
    b.door = root + "/" + std::to_string(i) + "/door";
    fs::create_directories(b.door);
    b.site = BinkdSiteAt(root + "/" + std::to_string(i) + "/mail", b.address);
    if (i > 0) members.push_back(&b);
  }
  Bbs& hub = bbs[0];
  for (Bbs* m : members) {
    std::string password = "Pw-" + m->address.substr(5);
    hub.site.links.push_back({m->address, m->site.port, password});
    m->site.links = {{hub.address, hub.site.port, password}};
  }
  for (Bbs& b : bbs) {
    BinkdWriteConfig(b.site);
    b.publicKey = Keygen(b);
  }
  for (Bbs& b : bbs) {
    std::string c = "[league]\nid = BENCH\naddress = " + b.address + "\nbbs = " + b.name + "\nhub = " + hub.address +
                    "\nkey = league.key\noutbound = " + b.site.Outbound() + "\ninbound = " + b.site.Inbound() +
                    "\nspool = " + b.site.root + "/spool\n";
    if (&b != &hub) {
      c += "hub_key = " + hub.publicKey + "\n";
    } else {
      c += "season = 1\n";
      for (Bbs* m : members) c += "\n[" + m->address + "]\nkey = " + m->publicKey + "\nbbs = " + m->name + "\n";
    }
    Write(b.door + "/league.ini", c);
    // A full table of fifteen games on every BBS, their records beside,
    // the best first.
    BenchCopyLevels(b.door);
    int n = static_cast<int>(&b - &bbs[0]);
    std::vector<std::pair<int32_t, std::string>> entries;
    for (int e = 0; e < 15; e++) {
      const std::string name = "Player " + std::to_string(n) + "-" + std::to_string(e);
      // Every BBS's best among the league's best: the waits interleave.
      const std::vector<uint8_t> record = BenchGame(e * (count + 1) + (count - n), name);
      Write(b.door + "/" + RecordFileName(record), std::string(record.begin(), record.end()));
      entries.push_back({BenchGameTotal(record), name});
    }
    std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::string table;
    for (const auto& [score, name] : entries) table += std::to_string(score) + "\r\n" + name + "\r\n\r\n";
    Write(b.door + "/Tazvik.HiS", table);
    b.server = BinkdServe(b.site);
    if (b.server <= 0) fprintf(stderr, "binkd for %s did not start\n", b.address.c_str());
  }

  double t0 = Now(), lap = t0;
  auto phase = [&](const char* what) {
    double now = Now();
    fprintf(stderr, "%-36s %7.3f s\n", what, now - lap);
    lap = now;
  };
  AtOnce(members, StartRun);
  phase("members run");
  AtOnce(members, [](Bbs& b) { return BinkdPollStart(b.site); });
  phase("members call the hub");
  AtOnce({&hub}, StartRun);
  phase("hub runs");
  AtOnce(members, [&](Bbs& b) { return BinkdPollStart(b.site, hub.address); });
  phase("members pick up");
  AtOnce(members, StartRun);
  phase("members run");
  double elapsed = Now() - t0;

  std::string standings = Read(hub.door + "/Tazvik-league.txt");
  int agree = 0;
  long bytes = 0;
  for (Bbs* m : members) {
    agree += !standings.empty() && Read(m->door + "/Tazvik-league.txt") == standings;
    bytes += LoggedBytes(m->site.Log());
  }
  for (Bbs& b : bbs) BinkdStop(b.server);
  // Fifteen places of games taken, or agreeing means nothing.
  const bool full = standings.find("\r\n15.  ") != std::string::npos;
  if (!full) agree = 0;
  fprintf(stderr, "%d of %d members' standings equal the hub's%s\n%s", agree, count,
          full ? "" : " (the standings hold fewer than fifteen games)", standings.c_str());

  bool met = agree == count && elapsed < 30.0;
  printf("ROW\tLeague over binkd: hub and %d members, one cycle until every standings agree\t%.2f s (%d/%d agree)\t"
         "< 30 s\t%s\n",
         count, elapsed, agree, count, met ? "met" : "MISSED");
  printf("ROW\tLeague over binkd: bytes moved per member per cycle (packet and records out, bundle in)\t%ld bytes\tprinted\t-\n",
         count > 0 ? bytes / count : 0);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
