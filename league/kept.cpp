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
  kept.haveBundle = ReadPacketFile(RtPathJoin(dir, kLeagueBundleFile), kept.bundleBytes);
  if (config.isHub) {
    LeagueStateSetRoster(state, config.season, HubRoster(config, key));
    kept.haveBundle = kept.haveBundle && LeagueHubRestore(state, kept.bundleBytes, kept.sent);
  } else if (kept.haveBundle) {
    LeagueMemberRestore(state, kept.bundleBytes);
  }
  std::vector<uint8_t> own;
  std::string why;
  kept.haveOwn = ReadPacketFile(RtPathJoin(dir, kLeagueOwnFile), own) &&
                 LeagueScoresDecode(own.data(), own.size(), kept.own, why);
  return true;
}
