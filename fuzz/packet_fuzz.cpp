// The league packet reader over any bytes, as the inbound may hold them.
//
// Checked: the head's verdict and the decoders never read past the end;
// whatever decodes holds to the bounds (15 entries, names of 30, a roster
// of at most kLeagueMaxMembers) and, written again, gives back the same
// bytes up to the signature; a hub's and a member's checks either take it
// or say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "league/merge.h"

static const LeagueKeyPair& Keys() {
  static LeagueKeyPair pair;
  static bool made = false;
  if (!made) {
    uint8_t seed[32] = {7};
    LeagueKeysStart();
    LeagueKeyFromSeed(seed, pair);
    made = true;
  }
  return pair;
}

static void SameUpToSignature(const std::vector<uint8_t>& again, const uint8_t* data, size_t size) {
  if (again.size() != size || memcmp(again.data(), data, size - kLeagueSignatureBytes) != 0) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const LeagueKeyPair& keys = Keys();
  uint16_t version = 0;
  LeagueLook look = LeaguePacketLook(data, size, "SNAKE", version);
  if (look == kLeagueLookOurs && version != kLeagueFormatVersion) abort();

  std::string why;
  LeagueScores scores;
  if (LeagueScoresDecode(data, size, scores, why)) {
    if (scores.count < 0 || scores.count > kLeagueEntries) abort();
    for (int i = 0; i < scores.count; i++) {
      if (scores.entry[i].name.len > Text30::Capacity()) abort();
    }
    if (look == kLeagueLookOurs) SameUpToSignature(LeagueScoresEncode("SNAKE", scores, keys), data, size);
  } else if (why.empty()) {
    abort();
  }
  LeagueBundle bundle;
  if (LeagueBundleDecode(data, size, bundle, why)) {
    if (bundle.roster.size() > static_cast<size_t>(kLeagueMaxMembers) || bundle.packets.size() > bundle.roster.size()) {
      abort();
    }
    if (look == kLeagueLookOurs) SameUpToSignature(LeagueBundleEncode("SNAKE", bundle, keys), data, size);
  }

  // The checks: a hub of 77:1/1 with 77:1/2 on its roster, a member 77:1/2.
  std::vector<uint8_t> packet(data, data + size);
  LeagueRosterMember hub, member;
  hub.address = LeagueAddress{77, 1, 1, 0};
  member.address = LeagueAddress{77, 1, 2, 0};
  memcpy(hub.key, keys.publicKey, kLeagueKeyBytes);
  memcpy(member.key, keys.publicKey, kLeagueKeyBytes);
  LeagueState state;
  LeagueStateStart(state, "SNAKE", hub.address, keys.publicKey, hub.address, keys.publicKey);
  LeagueStateSetRoster(state, 1, {hub, member});
  why.clear();
  if (!LeagueHubTake(state, packet, why) && why.empty()) abort();
  LeagueStateStart(state, "SNAKE", member.address, keys.publicKey, hub.address, keys.publicKey);
  why.clear();
  if (!LeagueMemberTake(state, packet, why) && why.empty()) abort();
  return 0;
}
