// The league's maintenance pass at scale: one `run` on the hub (every
// member's packet in its inbound) and on a member (the hub's bundle of
// them all in its inbound), with rosters of 10, 100 and 1000 BBSes of
// fifteen entries each, beside the floor: libsodium verifying as many
// signatures alone. Each pass starts from an empty state, reads
// league.ini and the key, checks, merges, writes the standings and sends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "league/merge.h"
#include "league/pass.h"

namespace fs = std::filesystem;

namespace {

struct Scene {
  std::string root, hubDir, memberDir;
  std::vector<std::vector<uint8_t>> packets;  // every member's, hub's own last
  std::vector<uint8_t> bundle;
  std::vector<LeagueKeyPair> keys;            // members', then the hub's
};

void WriteFile(const std::string& path, const void* bytes, size_t count) {
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(bytes, 1, count, f);
  fclose(f);
}

LeagueAddress Address(int i) { return LeagueAddress{77, static_cast<uint16_t>(1 + i / 1000), static_cast<uint16_t>(2 + i % 1000), 0}; }

std::vector<uint8_t> Packet(int i, const LeagueKeyPair& key) {
  LeagueScores s;
  s.season = 1;
  s.sender = Address(i);
  s.sequence = 1;
  s.created = 1700000000;
  s.count = kLeagueEntries;
  for (int e = 0; e < kLeagueEntries; e++) {
    s.entry[e] = LeagueEntry{100000 - e * 1000 + i, Text30(("Player " + std::to_string(i) + "-" + std::to_string(e)).c_str())};
  }
  return LeagueScoresEncode("BENCH", s, key);
}

std::string Ini(const LeagueAddress& self, const LeagueKeyPair& hub, bool isHub) {
  return "[league]\nid = BENCH\naddress = " + LeagueAddressText(self) + "\nbbs = Bench BBS\nhub = 77:1/1\n" +
         (isHub ? "season = 1\n" : "hub_key = " + LeagueKeyText(hub.publicKey) + "\n") +
         "key = league.key\noutbound = outb\ninbound = in\nspool = spool\n";
}

const Scene& SceneOf(int members) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  auto& slot = scenes[members];
  if (slot) return *slot;
  slot = std::make_unique<Scene>();
  Scene& s = *slot;
  char tmpl[] = "/tmp/tazvik-league-bench-XXXXXX";
  s.root = mkdtemp(tmpl);
  s.hubDir = s.root + "/hub";
  s.memberDir = s.root + "/member";
  fs::create_directories(s.hubDir);
  fs::create_directories(s.memberDir);
  LeagueKeysStart();
  LeagueKeyPair hub, first;
  std::string why;
  LeagueKeyGenerate(s.hubDir + "/league.key", hub, why);
  LeagueKeyGenerate(s.memberDir + "/league.key", first, why);
  std::string hubIni = Ini(LeagueAddress{77, 1, 1, 0}, hub, true);
  std::vector<LeagueRosterMember> roster;
  for (int i = 0; i < members; i++) {
    LeagueKeyPair key = first;
    if (i > 0) {
      uint8_t seed[32] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 1};
      LeagueKeyFromSeed(seed, key);
    }
    s.keys.push_back(key);
    s.packets.push_back(Packet(i, key));
    hubIni += "\n[" + LeagueAddressText(Address(i)) + "]\nkey = " + LeagueKeyText(key.publicKey) + "\nbbs = BBS " +
              std::to_string(i) + "\n";
    LeagueRosterMember m;
    m.address = Address(i);
    m.bbs = Text30(("BBS " + std::to_string(i)).c_str());
    memcpy(m.key, key.publicKey, kLeagueKeyBytes);
    roster.push_back(m);
  }
  LeagueRosterMember h;
  h.address = LeagueAddress{77, 1, 1, 0};
  h.bbs = Text30("Bench BBS");
  memcpy(h.key, hub.publicKey, kLeagueKeyBytes);
  roster.push_back(h);
  s.keys.push_back(hub);
  WriteFile(s.hubDir + "/league.ini", hubIni.data(), hubIni.size());
  std::string memberIni = Ini(Address(0), hub, false);
  WriteFile(s.memberDir + "/league.ini", memberIni.data(), memberIni.size());
  // The bundle the hub would send: every packet, its own included.
  LeagueState state;
  LeagueStateStart(state, "BENCH", h.address, hub.publicKey, h.address, hub.publicKey);
  LeagueStateSetRoster(state, 1, roster);
  for (const std::vector<uint8_t>& p : s.packets) {
    if (!LeagueHubTake(state, p, why)) fprintf(stderr, "bench: %s\n", why.c_str());
  }
  LeagueScores own;
  own.season = 1;
  own.sender = h.address;
  own.sequence = 1;
  std::vector<uint8_t> ownBytes = LeagueScoresEncode("BENCH", own, hub);
  LeagueHubTakeOwn(state, own, ownBytes);
  s.packets.push_back(ownBytes);
  LeagueBundle bundle = LeagueStateBundle(state);
  bundle.sequence = 1;
  s.bundle = LeagueBundleEncode("BENCH", bundle, hub);
  return s;
}

// Back to before any pass: no state, the inbound filled.
void Reset(const std::string& dir, const std::vector<std::vector<uint8_t>>& inbound) {
  for (const char* d : {"league-state", "spool", "in", "quarantine"}) fs::remove_all(dir + "/" + d);
  fs::create_directories(dir + "/in");
  for (size_t i = 0; i < inbound.size(); i++) {
    WriteFile(dir + "/in/p" + std::to_string(i) + ".tzl", inbound[i].data(), inbound[i].size());
  }
}

void Pass(benchmark::State& st, const std::string& dir) {
  LeagueConfig config;
  LeagueKeyPair key;
  std::string fault;
  LeagueRunReport report;
  if (!LeagueConfigRead(dir + "/league.ini", config, fault) || !LeagueKeyLoad(config.keyFile, key, fault) ||
      !LeagueRunPass(config, key, report, fault) || report.refused > 0) {
    st.SkipWithError(fault.empty() ? "a packet was refused" : fault.c_str());
  }
}

void BM_LeagueHub(benchmark::State& st) {
  const Scene& s = SceneOf(static_cast<int>(st.range(0)));
  std::vector<std::vector<uint8_t>> inbound(s.packets.begin(), s.packets.end() - 1);
  for (auto _ : st) {
    st.PauseTiming();
    Reset(s.hubDir, inbound);
    st.ResumeTiming();
    Pass(st, s.hubDir);
  }
}

void BM_LeagueMember(benchmark::State& st) {
  const Scene& s = SceneOf(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    st.PauseTiming();
    Reset(s.memberDir, {s.bundle});
    st.ResumeTiming();
    Pass(st, s.memberDir);
  }
}

// The floor of each: the signatures its pass must check, checked alone.
void BM_VerifyHubFloor(benchmark::State& st) {
  const Scene& s = SceneOf(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    for (size_t i = 0; i + 1 < s.packets.size(); i++) {
      benchmark::DoNotOptimize(LeaguePacketVerify(s.keys[i].publicKey, s.packets[i]));
    }
  }
}

void BM_VerifyMemberFloor(benchmark::State& st) {
  const Scene& s = SceneOf(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    benchmark::DoNotOptimize(LeaguePacketVerify(s.keys.back().publicKey, s.bundle));
    for (size_t i = 0; i < s.packets.size(); i++) {
      benchmark::DoNotOptimize(LeaguePacketVerify(s.keys[i].publicKey, s.packets[i]));
    }
  }
}

}  // namespace

BENCHMARK(BM_LeagueHub)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyHubFloor)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LeagueMember)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyMemberFloor)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
