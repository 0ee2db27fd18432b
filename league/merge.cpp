// Checking and merging packets.
#include "league/merge.h"

#include <algorithm>
#include <cstring>

void LeagueStateStart(LeagueState& state, const std::string& league, const LeagueAddress& self,
                      const uint8_t selfKey[kLeagueKeyBytes], const LeagueAddress& hub,
                      const uint8_t hubKey[kLeagueKeyBytes]) {
  state = LeagueState{};
  state.league = league;
  state.self = self;
  memcpy(state.selfKey, selfKey, kLeagueKeyBytes);
  state.hub = hub;
  memcpy(state.hubKey, hubKey, kLeagueKeyBytes);
}

void LeagueStateSetRoster(LeagueState& state, uint32_t season, std::vector<LeagueRosterMember> roster) {
  std::sort(roster.begin(), roster.end(),
            [](const LeagueRosterMember& a, const LeagueRosterMember& b) { return a.address < b.address; });
  // A new season starts empty; a BBS taken off the roster leaves the table.
  for (auto it = state.held.begin(); it != state.held.end();) {
    bool listed = std::any_of(roster.begin(), roster.end(),
                              [&](const LeagueRosterMember& m) { return m.address == it->first; });
    it = listed && season == state.season ? std::next(it) : state.held.erase(it);
  }
  state.season = season;
  state.roster = std::move(roster);
}

void LeagueStateTrust(LeagueState& state, const LeagueAddress& address, const uint8_t key[kLeagueKeyBytes]) {
  LeaguePin& pin = state.pins[address];
  if (memcmp(pin.key, key, kLeagueKeyBytes) != 0) pin = LeaguePin{};
  memcpy(pin.key, key, kLeagueKeyBytes);
}

// The highest sequence taken from address under key: another key's
// sequences say nothing about this one's.
static uint64_t Mark(const LeagueState& state, const LeagueAddress& address, const uint8_t key[kLeagueKeyBytes]) {
  auto pin = state.pins.find(address);
  return pin != state.pins.end() && memcmp(pin->second.key, key, kLeagueKeyBytes) == 0 ? pin->second.sequence : 0;
}

static void Taken(LeagueState& state, const LeagueAddress& address, const uint8_t key[kLeagueKeyBytes],
                  uint64_t sequence) {
  LeagueStateTrust(state, address, key);
  LeaguePin& pin = state.pins[address];
  pin.sequence = std::max(pin.sequence, sequence);
}

bool LeagueNextSequence(uint64_t last, int64_t now, uint64_t& next, std::string& why) {
  if (last > kLeagueSequenceMax) last = 0;
  if (last == kLeagueSequenceMax) {
    why = "sequence " + std::to_string(last) + " is the highest a packet may carry";
    return false;
  }
  uint64_t byClock = now > 0 && now <= kLeagueClockMax ? static_cast<uint64_t>(now) : 0;
  next = std::max(last + 1, byClock);
  return true;
}

uint64_t LeagueOwnLast(const LeagueState& state, uint64_t kept) {
  if (kept > kLeagueSequenceMax) kept = 0;
  return std::max(kept, Mark(state, state.self, state.selfKey));
}

const LeagueRosterMember* LeagueRosterFind(const LeagueState& state, const LeagueAddress& address) {
  auto it = std::lower_bound(state.roster.begin(), state.roster.end(), address,
                             [](const LeagueRosterMember& m, const LeagueAddress& a) { return m.address < a; });
  return it != state.roster.end() && it->address == address ? &*it : nullptr;
}

// The checks a version this program reads starts with.
static bool Head(const LeagueState& state, const std::vector<uint8_t>& packet, LeagueKind want, std::string& why) {
  uint16_t version = 0;
  switch (LeaguePacketLook(packet.data(), packet.size(), state.league, version)) {
    case kLeagueLookOther:
      why = "not a packet of league " + state.league;
      return false;
    case kLeagueLookVersion:
      why = "format version " + std::to_string(version) + ", this program reads version " +
            std::to_string(kLeagueFormatVersion);
      return false;
    case kLeagueLookOurs: break;
  }
  LeagueKind kind;
  if (!LeaguePacketKind(packet.data(), packet.size(), kind)) {
    why = "malformed: of no known kind";
    return false;
  }
  if (kind != want) {
    why = want == kLeagueKindScores ? "a hub's bundle; a hub takes only its members' scores"
                                    : "a member's scores; a member takes only the hub's bundles";
    return false;
  }
  return true;
}

// A scores packet from a BBS of the roster, signed by its key, of the
// season; the sequence is checked by the caller.
static bool CheckScores(const LeagueState& state, uint32_t season, const std::vector<uint8_t>& packet,
                        LeagueScores& scores, std::string& why) {
  if (!LeagueScoresDecode(packet.data(), packet.size(), scores, why)) return false;
  const std::string from = LeagueAddressText(scores.sender);
  const LeagueRosterMember* member = LeagueRosterFind(state, scores.sender);
  if (!member) {
    why = "from " + from + ", which is not in the roster";
    return false;
  }
  if (!LeaguePacketVerify(member->key, packet)) {
    why = "from " + from + ", but not signed with " + from + "'s key";
    return false;
  }
  if (scores.sequence > kLeagueSequenceMax) {
    why = "from " + from + " with sequence " + std::to_string(scores.sequence) + ", above the highest a packet may carry (" +
          std::to_string(kLeagueSequenceMax) + ")";
    return false;
  }
  if (scores.season != season) {
    why = "from " + from + " for season " + std::to_string(scores.season) + ", the league is in season " +
          std::to_string(season);
    return false;
  }
  return true;
}

bool LeagueHubTake(LeagueState& state, const std::vector<uint8_t>& packet, std::string& why) {
  LeagueScores scores;
  if (!Head(state, packet, kLeagueKindScores, why) || !CheckScores(state, state.season, packet, scores, why)) {
    return false;
  }
  if (scores.sender == state.hub) {
    why = "claims to come from this hub";
    return false;
  }
  // The mark outlives the held packet: a BBS taken off the roster and put
  // back still cannot be rolled back by a replay.
  const uint8_t* key = LeagueRosterFind(state, scores.sender)->key;
  uint64_t last = Mark(state, scores.sender, key);
  auto held = state.held.find(scores.sender);
  if (held != state.held.end()) last = std::max(last, held->second.scores.sequence);
  if (last > 0 && scores.sequence <= last) {
    why = "from " + LeagueAddressText(scores.sender) + " with sequence " + std::to_string(scores.sequence) +
          ", not above the last one kept (" + std::to_string(last) + ")";
    return false;
  }
  state.held[scores.sender] = LeagueHeld{scores, packet};
  Taken(state, scores.sender, key, scores.sequence);
  return true;
}

void LeagueHubTakeOwn(LeagueState& state, const LeagueScores& scores, const std::vector<uint8_t>& packet) {
  state.held[scores.sender] = LeagueHeld{scores, packet};
  Taken(state, scores.sender, state.hubKey, scores.sequence);
}

bool LeagueMemberTake(LeagueState& state, const std::vector<uint8_t>& packet, std::string& why) {
  if (!Head(state, packet, kLeagueKindBundle, why)) return false;
  LeagueBundle bundle;
  if (!LeagueBundleDecode(packet.data(), packet.size(), bundle, why)) return false;
  if (!LeaguePacketVerify(state.hubKey, packet)) {
    why = "a bundle not signed with the hub's key (hub_key)";
    return false;
  }
  if (!(bundle.hub == state.hub)) {
    why = "a bundle from " + LeagueAddressText(bundle.hub) + ", the hub is " + LeagueAddressText(state.hub);
    return false;
  }
  if (bundle.season < state.season) {
    why = "a bundle of season " + std::to_string(bundle.season) + ", after season " + std::to_string(state.season);
    return false;
  }
  if (bundle.sequence > kLeagueSequenceMax) {
    why = "a bundle with sequence " + std::to_string(bundle.sequence) + ", above the highest a packet may carry (" +
          std::to_string(kLeagueSequenceMax) + ")";
    return false;
  }
  if (bundle.sequence <= state.bundleSequence) {
    why = "a bundle with sequence " + std::to_string(bundle.sequence) + ", not above the last one kept (" +
          std::to_string(state.bundleSequence) + "); a hub whose league-state was lost takes it back with " +
          "tazvik-league resume and this BBS's league-state/bundle.tzl";
    return false;
  }
  // Checked on a copy: a bundle is taken whole or not at all.
  LeagueState next = state;
  next.held.clear();
  LeagueStateSetRoster(next, bundle.season, bundle.roster);
  for (size_t i = 1; i < next.roster.size(); i++) {
    if (next.roster[i].address == next.roster[i - 1].address) {
      why = "a bundle whose roster lists " + LeagueAddressText(next.roster[i].address) + " twice";
      return false;
    }
  }
  const LeagueRosterMember* self = LeagueRosterFind(next, state.self);
  if (!self || memcmp(self->key, state.selfKey, kLeagueKeyBytes) != 0) {
    why = "a bundle whose roster does not list this BBS (" + LeagueAddressText(state.self) + ") with its own key";
    return false;
  }
  // Against every key ever taken, not only the roster's: a hub that drops
  // a BBS and lists it again under a key of its own is still caught. This
  // BBS's and the hub's keys are the local configuration's.
  for (const LeagueRosterMember& m : next.roster) {
    auto pin = state.pins.find(m.address);
    bool changed = m.address == state.hub ? memcmp(state.hubKey, m.key, kLeagueKeyBytes) != 0
                   : m.address == state.self
                       ? false
                       : pin != state.pins.end() && memcmp(pin->second.key, m.key, kLeagueKeyBytes) != 0;
    if (changed) {
      why = "a bundle whose roster changes the key of " + LeagueAddressText(m.address) +
            " (only this BBS's sysop replaces a key taken before: tazvik-league trust)";
      return false;
    }
  }
  for (size_t i = 0; i < bundle.packets.size(); i++) {
    LeagueScores scores;
    std::string inner;
    const std::vector<uint8_t>& p = bundle.packets[i];
    if (!Head(next, p, kLeagueKindScores, inner) || !CheckScores(next, bundle.season, p, scores, inner)) {
      why = "a bundle whose packet " + std::to_string(i + 1) + " is refused: " + inner;
      return false;
    }
    if (next.held.count(scores.sender)) {
      why = "a bundle with two packets from " + LeagueAddressText(scores.sender);
      return false;
    }
    // Refused whole, not kept at the newer one: every BBS must show the
    // same standings, and this one would show other rows than its hub.
    const uint64_t last = Mark(state, scores.sender, LeagueRosterFind(next, scores.sender)->key);
    if (scores.sequence < last) {
      why = "a bundle carrying " + LeagueAddressText(scores.sender) + "'s packet with sequence " +
            std::to_string(scores.sequence) + ", older than sequence " + std::to_string(last) + " taken before";
      return false;
    }
    next.held[scores.sender] = LeagueHeld{scores, p};
  }
  for (const LeagueRosterMember& m : next.roster) {
    auto held = next.held.find(m.address);
    Taken(next, m.address, m.key, held == next.held.end() ? 0 : held->second.scores.sequence);
  }
  next.bundleSequence = bundle.sequence;
  next.bundle = packet;
  state = std::move(next);
  return true;
}

LeagueBundle LeagueStateBundle(const LeagueState& state) {
  LeagueBundle b;
  b.season = state.season;
  b.hub = state.hub;
  b.roster = state.roster;
  for (const auto& [address, held] : state.held) b.packets.push_back(held.bytes);
  return b;
}

bool LeagueMemberRestore(LeagueState& state, const std::vector<uint8_t>& packet) {
  LeagueBundle bundle;
  std::string why;
  if (!LeagueBundleDecode(packet.data(), packet.size(), bundle, why)) return false;
  LeagueStateSetRoster(state, bundle.season, bundle.roster);
  state.held.clear();
  for (const std::vector<uint8_t>& p : bundle.packets) {
    LeagueScores scores;
    if (!LeagueScoresDecode(p.data(), p.size(), scores, why)) return false;
    state.held[scores.sender] = LeagueHeld{scores, p};
  }
  // What the pins kept wins: the sysop may have replaced a key since.
  for (const LeagueRosterMember& m : state.roster) {
    auto pin = state.pins.find(m.address);
    if (pin != state.pins.end() && memcmp(pin->second.key, m.key, kLeagueKeyBytes) != 0) continue;
    auto held = state.held.find(m.address);
    Taken(state, m.address, m.key, held == state.held.end() ? 0 : held->second.scores.sequence);
  }
  state.bundleSequence = bundle.sequence;
  state.bundle = packet;
  return true;
}

bool LeagueHubRestore(LeagueState& state, const std::vector<uint8_t>& packet, LeagueBundle& previous) {
  std::string why;
  if (!LeagueBundleDecode(packet.data(), packet.size(), previous, why)) return false;
  for (const std::vector<uint8_t>& p : previous.packets) {
    LeagueScores scores;
    if (LeagueScoresDecode(p.data(), p.size(), scores, why) && scores.season == state.season &&
        scores.sequence <= kLeagueSequenceMax && LeagueRosterFind(state, scores.sender) &&
        LeaguePacketVerify(LeagueRosterFind(state, scores.sender)->key, p)) {
      // A packet under a key league.ini no longer lists stays behind: the
      // members would refuse every bundle carrying it.
      state.held[scores.sender] = LeagueHeld{scores, p};
      Taken(state, scores.sender, LeagueRosterFind(state, scores.sender)->key, scores.sequence);
    }
  }
  return true;
}

bool LeagueHubOwnBundle(const LeagueState& state, const std::vector<uint8_t>& packet, LeagueBundle& bundle,
                        std::string& why) {
  if (!Head(state, packet, kLeagueKindBundle, why)) return false;
  if (!LeagueBundleDecode(packet.data(), packet.size(), bundle, why)) return false;
  if (!LeaguePacketVerify(state.hubKey, packet)) {
    why = "a bundle not signed with this hub's key";
    return false;
  }
  if (!(bundle.hub == state.hub)) {
    why = "a bundle from " + LeagueAddressText(bundle.hub) + ", this hub is " + LeagueAddressText(state.hub);
    return false;
  }
  if (bundle.sequence > kLeagueSequenceMax) {
    why = "a bundle with sequence " + std::to_string(bundle.sequence) + ", above the highest a packet may carry";
    return false;
  }
  return true;
}
