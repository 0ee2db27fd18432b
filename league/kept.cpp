// The league's state read back from league-state.
#include "league/kept.h"

#include <cstring>

#include "league/pins.h"
#include "sys/fileops.h"
#include "sys/path.h"

std::string LeagueKeptDir(const LeagueConfig& config) { return RtPathJoin(config.doorDir, kLeagueStateDir); }

// The hub's roster is its own league.ini's: itself, then its members.
static std::vector<LeagueRosterMember> HubRoster(const LeagueConfig& config, const LeagueKeyPair& key) {
  std::vector<LeagueRosterMember> roster;
  LeagueRosterMember hub;
  hub.address = config.address;
  hub.bbs = config.bbs;
  memcpy(hub.key, key.publicKey, kLeagueKeyBytes);
  roster.push_back(hub);
  for (const LeagueMemberConfig& m : config.members) {
    LeagueRosterMember r;
    r.address = m.address;
    r.bbs = m.bbs;
    memcpy(r.key, m.key, kLeagueKeyBytes);
    roster.push_back(r);
  }
  return roster;
}

// Up to one byte more than a packet may have, which tells an oversized file.
static bool ReadPacketFile(const std::string& path, std::vector<uint8_t>& bytes) {
  return RtReadRegular(path.c_str(), kLeagueMaxPacketBytes + 1, bytes);
}

bool LeagueKeptLoad(const LeagueConfig& config, const LeagueKeyPair& key, LeagueKept& kept, std::string& fault) {
  kept = LeagueKept{};
  const std::string dir = LeagueKeptDir(config);
  LeagueState& state = kept.state;
  LeagueStateStart(state, config.id, config.address, key.publicKey, config.hub,
                   config.isHub ? key.publicKey : config.hubKey);
  if (!LeaguePinsRead(RtPathJoin(dir, kLeaguePinsFile), state, fault)) return false;
  kept.earlier = LeagueEarlierRead(RtPathJoin(dir, kLeagueEarlierFile));
  kept.haveBundle = ReadPacketFile(RtPathJoin(dir, kLeagueBundleFile), kept.bundleBytes);
  const bool readBundle = kept.haveBundle;
  if (config.isHub) {
    LeagueStateSetRoster(state, config.season, HubRoster(config, key));
    if (!LeagueLevelsOfDir(config.doorDir, state.levels, fault)) return false;
    if (!LeagueClaimsRead(RtPathJoin(dir, kLeagueClaimsFile), config.season, state.claims, fault)) return false;
    kept.haveBundle = kept.haveBundle && LeagueHubRestore(state, kept.bundleBytes, kept.sent);
  } else if (kept.haveBundle) {
    kept.haveBundle = LeagueMemberRestore(state, kept.bundleBytes);
  }
  // One of the format this BBS sent or took before it upgraded: its
  // sequence still holds, and the next goes on above it.
  LeagueKind kind;
  LeagueAddress from;
  uint64_t sequence = 0;
  const std::vector<uint8_t>& b = kept.bundleBytes;
  if (readBundle && !kept.haveBundle && LeagueEarlierHead(b.data(), b.size(), kind, from, sequence) &&
      kind == kLeagueKindBundle) {
    if (config.isHub) kept.sent.sequence = sequence;
    if (!config.isHub) state.bundleSequence = sequence;
  }
  std::vector<uint8_t> own;
  std::string why;
  const bool readOwn = ReadPacketFile(RtPathJoin(dir, kLeagueOwnFile), own);
  kept.haveOwn = readOwn && LeagueScoresDecode(own.data(), own.size(), kept.own, why);
  if (readOwn && !kept.haveOwn && LeagueEarlierHead(own.data(), own.size(), kind, from, sequence) &&
      kind == kLeagueKindScores) {
    // No entries it held are known: the next pass sends the table again.
    kept.own = LeagueScores{};
    kept.own.sequence = sequence;
    kept.haveOwn = true;
  }
  return true;
}
