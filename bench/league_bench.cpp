// The league's maintenance pass at scale, with rosters of 10, 100 and 1000
// BBSes of fifteen entries each, every entry a ten-level game:
//   hub, new games   one `run` on the hub with every member's scores
//                    packet and records packet in its inbound: 15 new
//                    records each, every one re-played against the
//                    league's levels (the shipped ten)
//   hub, nothing new the next `run`, its inbound empty: nothing re-played
//   member           one `run` on a member taking the hub's bundle of them
//                    all, re-playing the standings' games
// beside the floors: libsodium verifying as many signatures alone, and
// the rules alone re-playing as many games. The games are one ten-level
// game the bot plays itself (tests/support/player), each copy standing
// still a few steps longer at the start of level 1, so every one is a game
// of its own that re-plays to its own total. Also the bundle's size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "bench/driver.h"
#include "bench/games.h"
#include "game/record.h"
#include "game/replay.h"
#include "league/judge.h"
#include "league/merge.h"
#include "league/pass.h"

namespace fs = std::filesystem;

namespace {

struct Scene {
  std::string root, hubDir, memberDir;
  std::vector<std::vector<uint8_t>> inbound;  // every member's scores and records packets
  std::vector<std::vector<uint8_t>> scores;   // the scores packets alone, the hub's own last
  std::vector<std::vector<uint8_t>> records;  // every game's record
  std::vector<uint8_t> bundle;                // what the hub sends after the pass
  std::vector<LeagueKeyPair> keys;            // members', then the hub's
};

void WriteFile(const std::string& path, const void* bytes, size_t count) {
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(bytes, 1, count, f);
  fclose(f);
}

LeagueAddress Address(int i) { return LeagueAddress{77, static_cast<uint16_t>(1 + i / 1000), static_cast<uint16_t>(2 + i % 1000), 0}; }

std::string Ini(const LeagueAddress& self, const LeagueKeyPair& hub, bool isHub) {
  return "[league]\nid = BENCH\naddress = " + LeagueAddressText(self) + "\nbbs = Bench BBS\nhub = 77:1/1\n" +
         (isHub ? "season = 1\n" : "hub_key = " + LeagueKeyText(hub.publicKey) + "\n") +
         "key = league.key\noutbound = outb\ninbound = in\nspool = spool\n";
}

LeagueEntry EntryOf(const std::vector<uint8_t>& record) {
  GameRecord r;
  std::string why;
  RecordRead(record.data(), record.size(), r, why);
  LeagueEntry e{r.total, r.name, {}, r.endUtc};
  DigestOf(record.data(), record.size(), e.record);
  return e;
}

std::map<int, std::unique_ptr<Scene>>& Scenes() {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  return scenes;
}

const Scene& SceneOf(int members) {
  auto& slot = Scenes()[members];
  if (slot) return *slot;
  slot = std::make_unique<Scene>();
  Scene& s = *slot;
  char tmpl[] = "/tmp/tazvik-league-bench-XXXXXX";
  s.root = mkdtemp(tmpl);
  s.hubDir = s.root + "/hub";
  s.memberDir = s.root + "/member";
  fs::create_directories(s.hubDir);
  fs::create_directories(s.memberDir);
  BenchCopyLevels(s.hubDir);
  BenchCopyLevels(s.memberDir);
  LeagueKeysStart();
  LeagueKeyPair hub, first;
  std::string why;
  LeagueKeyGenerate(s.hubDir + "/league.key", hub, why);
  LeagueKeyGenerate(s.memberDir + "/league.key", first, why);
  std::string hubIni = Ini(LeagueAddress{77, 1, 1, 0}, hub, true);
  for (int i = 0; i < members; i++) {
    LeagueKeyPair key = first;
    if (i > 0) {
      uint8_t seed[32] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 1};
      LeagueKeyFromSeed(seed, key);
    }
    s.keys.push_back(key);
    LeagueScores scores;
    scores.season = 1;
    scores.sender = Address(i);
    scores.sequence = 1;
    scores.created = 1700000000;
    LeagueRecords records;
    records.season = 1;
    records.sender = Address(i);
    records.sequence = 1;
    for (int e = 0; e < kLeagueEntries; e++) {
      const std::vector<uint8_t> record = BenchGame(i * kLeagueEntries + e, "Player " + std::to_string(i));
      scores.entry[scores.count++] = EntryOf(record);
      records.records.push_back(record);
      s.records.push_back(record);
    }
    s.scores.push_back(LeagueScoresEncode("BENCH", scores, key));
    s.inbound.push_back(s.scores.back());
    s.inbound.push_back(LeagueRecordsEncode("BENCH", records, key));
    hubIni += "\n[" + LeagueAddressText(Address(i)) + "]\nkey = " + LeagueKeyText(key.publicKey) + "\nbbs = BBS " +
              std::to_string(i) + "\n";
  }
  s.keys.push_back(hub);
  WriteFile(s.hubDir + "/league.ini", hubIni.data(), hubIni.size());
  std::string memberIni = Ini(Address(0), hub, false);
  WriteFile(s.memberDir + "/league.ini", memberIni.data(), memberIni.size());
  return s;
}

// Back to before any pass: no state, the inbound holding these.
void Reset(const std::string& dir, const std::vector<std::vector<uint8_t>>& inbound) {
  for (const char* d : {"league-state", "spool", "in", "quarantine", "league-games"}) fs::remove_all(dir + "/" + d);
  fs::create_directories(dir + "/in");
  for (size_t i = 0; i < inbound.size(); i++) {
    WriteFile(dir + "/in/p" + std::to_string(i) + ".tzl", inbound[i].data(), inbound[i].size());
  }
}

bool Pass(benchmark::State* st, const std::string& dir) {
  LeagueConfig config;
  LeagueKeyPair key;
  std::string fault;
  LeagueRunReport report;
  if (!LeagueConfigRead(dir + "/league.ini", config, fault) || !LeagueKeyLoad(config.keyFile, key, fault) ||
      !LeagueRunPass(config, key, report, fault) || report.refused > 0) {
    if (st) st->SkipWithError(fault.empty() ? "a packet was refused" : fault.c_str());
    fprintf(stderr, "bench: %s\n", fault.empty() ? "a packet was refused" : fault.c_str());
    return false;
  }
  return true;
}

// The hub's bundle after taking every member's games: what a member takes.
const std::vector<uint8_t>& BundleOf(int members) {
  Scene& s = const_cast<Scene&>(SceneOf(members));
  if (!s.bundle.empty()) return s.bundle;
  Reset(s.hubDir, s.inbound);
  Pass(nullptr, s.hubDir);
  for (const auto& entry : fs::directory_iterator(s.hubDir + "/spool/to-77-1-2-0")) {
    std::ifstream in(entry.path(), std::ios::binary);
    s.bundle.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return s.bundle;
}

void BM_HubNewGames(benchmark::State& st) {
  const Scene& s = SceneOf(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    st.PauseTiming();
    Reset(s.hubDir, s.inbound);
    st.ResumeTiming();
    Pass(&st, s.hubDir);
  }
  st.SetLabel(std::to_string(s.records.size()) + " records");
}

void BM_HubNothingNew(benchmark::State& st) {
  const Scene& s = SceneOf(static_cast<int>(st.range(0)));
  Reset(s.hubDir, s.inbound);
  Pass(&st, s.hubDir);
  for (auto _ : st) Pass(&st, s.hubDir);
}

void BM_MemberTakesTheBundle(benchmark::State& st) {
  const Scene& s = SceneOf(static_cast<int>(st.range(0)));
  const std::vector<uint8_t>& bundle = BundleOf(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    st.PauseTiming();
    Reset(s.memberDir, {bundle});
    st.ResumeTiming();
    Pass(&st, s.memberDir);
  }
  st.SetLabel("bundle " + std::to_string(bundle.size()) + " bytes");
}

// The floors: the signatures the hub's pass checks, and its re-plays by
// the rules alone (the level files read beforehand).
void BM_VerifyHubFloor(benchmark::State& st) {
  const Scene& s = SceneOf(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    for (size_t i = 0; i < s.inbound.size(); i++) {
      benchmark::DoNotOptimize(LeaguePacketVerify(s.keys[i / 2].publicKey, s.inbound[i]));
    }
  }
}

void BM_ReplayFloor(benchmark::State& st) {
  const Scene& s = SceneOf(static_cast<int>(st.range(0)));
  LeagueLevels levels;
  std::string why;
  LeagueLevelsOfDir(s.hubDir, levels, why);
  std::vector<GameRecord> games(s.records.size());
  for (size_t i = 0; i < s.records.size(); i++) RecordRead(s.records[i].data(), s.records[i].size(), games[i], why);
  for (auto _ : st) {
    for (const GameRecord& g : games) benchmark::DoNotOptimize(ReplayRecordOn(g, levels.replay).total);
  }
}

}  // namespace

BENCHMARK(BM_HubNewGames)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_HubNothingNew)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyHubFloor)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayFloor)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemberTakesTheBundle)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [members, scene] : Scenes()) RemoveTree(scene->root);
  return 0;
}
