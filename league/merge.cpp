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
  if (season != state.season) state.claims.clear();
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
    why = want != kLeagueKindBundle    ? "a hub's bundle; a hub takes only its members' scores and records"
          : kind == kLeagueKindScores ? "a member's scores; a member takes only the hub's bundles"
                                      : "a member's records; a member takes only the hub's bundles";
    return false;
  }
  return true;
}

// A packet from a BBS of the roster, signed by its key; what starts the
// line that says otherwise ("", "records ").
static bool SignedByMember(const LeagueState& state, const LeagueAddress& sender, const std::vector<uint8_t>& packet,
                           const char* what, std::string& why) {
  const std::string from = LeagueAddressText(sender);
  const LeagueRosterMember* member = LeagueRosterFind(state, sender);
  if (!member) {
    why = what + ("from " + from + ", which is not in the roster");
    return false;
  }
  if (!LeaguePacketVerify(member->key, packet)) {
    why = what + ("from " + from + ", but not signed with " + from + "'s key");
    return false;
  }
  return true;
}

// A scores packet from a BBS of the roster, signed by its key, of the
// season; the sequence is checked by the caller.
static bool CheckScores(const LeagueState& state, uint32_t season, const std::vector<uint8_t>& packet,
                        LeagueScores& scores, std::string& why) {
  if (!LeagueScoresDecode(packet.data(), packet.size(), scores, why)) return false;
  if (!SignedByMember(state, scores.sender, packet, "", why)) return false;
  const std::string from = LeagueAddressText(scores.sender);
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

static bool SameEntry(const LeagueEntry& a, const LeagueEntry& b) {
  return a.score == b.score && a.name == b.name && a.record == b.record && a.ended == b.ended;
}

// Judging for a new packet: an entry just as one of the packet it
// replaces keeps that one's final verdict (each old entry once, so that
// two alike are judged as two); the rest wait.
static void Hold(LeagueState& state, const LeagueScores& scores, const std::vector<uint8_t>& packet) {
  LeagueHeld next{scores, packet, {}};
  auto old = state.held.find(scores.sender);
  bool used[kLeagueEntries] = {};
  for (int i = 0; i < scores.count; i++) {
    const LeagueEntry& e = scores.entry[i];
    next.verdict[i] = e.record == Digest{} ? kLeagueVerdictNoRecord : kLeagueVerdictAwaited;
    if (old == state.held.end() || next.verdict[i] == kLeagueVerdictNoRecord) continue;
    for (int j = 0; j < old->second.scores.count; j++) {
      if (used[j] || !LeagueVerdictFinal(old->second.verdict[j]) || !SameEntry(old->second.scores.entry[j], e)) continue;
      used[j] = true;
      next.verdict[i] = old->second.verdict[j];
      break;
    }
  }
  state.held[scores.sender] = next;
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
  Hold(state, scores, packet);
  Taken(state, scores.sender, key, scores.sequence);
  return true;
}

void LeagueHubTakeOwn(LeagueState& state, const LeagueScores& scores, const std::vector<uint8_t>& packet) {
  Hold(state, scores, packet);
  Taken(state, scores.sender, state.hubKey, scores.sequence);
}

bool LeagueHubTakeRecords(const LeagueState& state, const std::vector<uint8_t>& packet, LeagueRecordMap& arrived,
                          std::string& why) {
  if (!Head(state, packet, kLeagueKindRecords, why)) return false;
  LeagueRecords records;
  if (!LeagueRecordsDecode(packet.data(), packet.size(), records, why)) return false;
  if (!SignedByMember(state, records.sender, packet, "records ", why)) return false;
  const std::string from = LeagueAddressText(records.sender);
  if (records.sender == state.hub) {
    why = "records that claim to come from this hub";
    return false;
  }
  if (records.season != state.season) {
    why = "records from " + from + " for season " + std::to_string(records.season) + ", the league is in season " +
          std::to_string(state.season);
    return false;
  }
  for (std::vector<uint8_t>& record : records.records) {
    Digest digest;
    DigestOf(record.data(), record.size(), digest);
    arrived[digest] = std::move(record);
  }
  return true;
}

void LeagueHubJudge(LeagueState& state, const LeagueRecordMap& arrived,
                    bool (*kept)(const Digest& record, std::vector<uint8_t>& bytes, const void* context),
                    const void* context, std::vector<LeagueRefusal>& refused) {
  std::map<Digest, LeagueGame> checked;  // each record re-played once
  for (auto& [address, held] : state.held) {
    std::map<Digest, int> taken;  // this packet's records already taken, and where
    for (int i = 0; i < held.scores.count; i++) {
      if (held.verdict[i] == kLeagueVerdictTaken) taken.emplace(held.scores.entry[i].record, i + 1);
    }
    for (int i = 0; i < held.scores.count; i++) {
      const LeagueEntry& e = held.scores.entry[i];
      if (held.verdict[i] != kLeagueVerdictAwaited) continue;
      auto game = checked.find(e.record);
      if (game == checked.end()) {
        std::vector<uint8_t> bytes;
        auto came = arrived.find(e.record);
        if (came != arrived.end()) {
          bytes = came->second;
        } else if (!kept || !kept(e.record, bytes, context)) {
          continue;
        }
        game = checked.emplace(e.record, LeagueGame{}).first;
        LeagueGameCheck(bytes, state.levels, game->second);
      }
      std::string why;
      LeagueVerdict verdict = LeagueJudgeEntry(e, &game->second, state.seasonStart, why);
      if (verdict == kLeagueVerdictTaken) {
        auto claim = state.claims.find(game->second.identity);
        auto twice = taken.find(e.record);
        if (twice != taken.end()) {
          verdict = kLeagueVerdictClaimed;
          why = "the same record as place " + std::to_string(twice->second) + "'s";
        } else if (claim == state.claims.end()) {
          state.claims[game->second.identity] = LeagueClaim{address, e.record};
        } else if (!(claim->second.by == address) || !(claim->second.record == e.record)) {
          verdict = kLeagueVerdictClaimed;
          why = "the same game as one " + LeagueAddressText(claim->second.by) + " claimed first";
        }
      }
      held.verdict[i] = verdict;
      if (verdict == kLeagueVerdictTaken) {
        taken.emplace(e.record, i + 1);
      } else {
        refused.push_back(LeagueRefusal{address, i + 1, e, verdict, why});
      }
    }
  }
}

void LeagueHubRejudgeAll(LeagueState& state) {
  state.claims.clear();
  for (auto& [address, held] : state.held) {
    for (int i = 0; i < held.scores.count; i++) {
      held.verdict[i] = held.scores.entry[i].record == Digest{} ? kLeagueVerdictNoRecord : kLeagueVerdictAwaited;
    }
  }
}

// One verdict an entry, and "no record" for exactly the entries that name
// none: what a member takes on the hub's word, but for the standings'.
static bool Verdicts(const LeagueScores& scores, const std::vector<uint8_t>& verdicts, LeagueHeld& held,
                     std::string& why) {
  if (verdicts.size() != static_cast<size_t>(scores.count)) {
    why = "are " + std::to_string(verdicts.size()) + " for " + std::to_string(scores.count) + " entries";
    return false;
  }
  held = LeagueHeld{scores, {}, {}};
  for (int i = 0; i < scores.count; i++) {
    held.verdict[i] = static_cast<LeagueVerdict>(verdicts[i]);
    if ((held.verdict[i] == kLeagueVerdictNoRecord) != (scores.entry[i].record == Digest{})) {
      why = "say " + std::string(LeagueVerdictText(held.verdict[i])) + " of place " + std::to_string(i + 1) +
            ", which names " + (scores.entry[i].record == Digest{} ? "no record" : "a record");
      return false;
    }
  }
  return true;
}

// A season begins once: a hub that moved its start would let older games
// into it, or put games out that counted.
static bool SameSeasonStart(const LeagueState& state, const LeagueBundle& bundle, std::string& why) {
  if (state.season != bundle.season || state.seasonStart == 0 || state.seasonStart == bundle.seasonStart) return true;
  why = "a bundle that moves the start of season " + std::to_string(bundle.season) + " from " +
        std::to_string(state.seasonStart) + " to " + std::to_string(bundle.seasonStart);
  return false;
}

static bool Levels(const LeagueBundle& bundle, LeagueState& next, std::string& why) {
  std::string inner;
  if (LeagueLevelsOfBytes(bundle.levels, next.levels, inner)) return true;
  why = "a bundle whose levels are refused: " + inner;
  return false;
}

static bool Records(const LeagueBundle& bundle, LeagueState& next, std::string& why) {
  next.records.clear();
  for (size_t i = 0; i < bundle.records.size(); i++) {
    Digest digest;
    DigestOf(bundle.records[i].data(), bundle.records[i].size(), digest);
    if (!next.records.emplace(digest, bundle.records[i]).second) {
      why = "a bundle carrying record " + std::to_string(i + 1) + " twice";
      return false;
    }
  }
  return true;
}

static std::string PlaceText(const LeaguePlace& p) {
  const Text30 name = TextPrintable(p.entry->name);
  return std::string(reinterpret_cast<const char*>(name.ch), name.len) + " " + std::to_string(p.entry->score) +
         " of " + LeagueAddressText(p.from);
}

// Every place of the standings is a game this member re-played itself:
// its record is in the bundle, holds against the league's levels, is the
// entry's and ended in the season; no game stands twice, and the bundle
// carries no other record.
static bool StandingsHold(const LeagueState& next, std::string& why) {
  const std::vector<LeaguePlace> places = LeagueStandingsPlaces(next);
  std::map<Digest, size_t> games;
  for (size_t i = 0; i < places.size(); i++) {
    const std::string where = "a bundle whose place " + std::to_string(i + 1) + " (" + PlaceText(places[i]) + ")";
    auto record = next.records.find(places[i].entry->record);
    if (record == next.records.end()) {
      why = where + " comes without its record";
      return false;
    }
    LeagueGame game;
    LeagueGameCheck(record->second, next.levels, game);
    std::string inner;
    if (LeagueJudgeEntry(*places[i].entry, &game, next.seasonStart, inner) != kLeagueVerdictTaken) {
      why = where + " does not hold: " + inner;
      return false;
    }
    auto again = games.emplace(game.identity, i + 1);
    if (!again.second) {
      why = where + " is the same game as place " + std::to_string(again.first->second);
      return false;
    }
  }
  if (next.records.size() != places.size()) {
    why = "a bundle carrying " + std::to_string(next.records.size()) + " records for " +
          std::to_string(places.size()) + " places";
    return false;
  }
  return true;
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
    if (!Verdicts(scores, bundle.verdicts[i], next.held[scores.sender], inner)) {
      why = "a bundle whose verdicts on " + LeagueAddressText(scores.sender) + "'s packet " + inner;
      return false;
    }
    next.held[scores.sender].bytes = p;
  }
  if (!SameSeasonStart(state, bundle, why) || !Levels(bundle, next, why) || !Records(bundle, next, why)) return false;
  next.seasonStart = bundle.seasonStart;
  next.champion = bundle.champion;
  if (!StandingsHold(next, why)) return false;
  for (const LeagueRosterMember& m : next.roster) {
    auto held = next.held.find(m.address);
    Taken(next, m.address, m.key, held == next.held.end() ? 0 : held->second.scores.sequence);
  }
  next.bundleSequence = bundle.sequence;
  next.bundle = packet;
  state = std::move(next);
  return true;
}

static bool Before(const LeaguePlace& a, const LeaguePlace& b) {
  if (a.entry->score != b.entry->score) return a.entry->score > b.entry->score;
  int byAddress = LeagueAddressCompare(a.from, b.from);
  if (byAddress != 0) return byAddress < 0;
  return a.place < b.place;
}

std::vector<LeaguePlace> LeagueStandingsPlaces(const LeagueState& state) {
  std::vector<LeaguePlace> all;
  for (const auto& [address, held] : state.held) {
    const LeagueRosterMember* member = LeagueRosterFind(state, address);
    if (!member || held.scores.season != state.season) continue;
    for (int i = 0; i < held.scores.count; i++) {
      const LeagueEntry& e = held.scores.entry[i];
      if (e.score > 0 && held.verdict[i] == kLeagueVerdictTaken) all.push_back(LeaguePlace{address, i + 1, &e, member});
    }
  }
  const size_t shown = std::min(all.size(), static_cast<size_t>(kLeagueEntries));
  std::partial_sort(all.begin(), all.begin() + static_cast<long>(shown), all.end(), Before);
  all.resize(shown);
  return all;
}

std::vector<Digest> LeagueStandingsRecords(const LeagueState& state) {
  std::vector<Digest> records;
  for (const LeaguePlace& p : LeagueStandingsPlaces(state)) records.push_back(p.entry->record);
  return records;
}

LeagueBundle LeagueStateBundle(const LeagueState& state, const std::vector<std::vector<uint8_t>>& records) {
  LeagueBundle b;
  b.season = state.season;
  b.hub = state.hub;
  b.seasonStart = state.seasonStart;
  b.champion = state.champion;
  b.roster = state.roster;
  b.levels = state.levels.bytes;
  for (const auto& [address, held] : state.held) {
    b.packets.push_back(held.bytes);
    b.verdicts.emplace_back(held.verdict, held.verdict + held.scores.count);
  }
  b.records = records;
  return b;
}

bool LeagueMemberRestore(LeagueState& state, const std::vector<uint8_t>& packet) {
  LeagueBundle bundle;
  std::string why;
  if (!LeagueBundleDecode(packet.data(), packet.size(), bundle, why)) return false;
  LeagueStateSetRoster(state, bundle.season, bundle.roster);
  state.held.clear();
  for (size_t i = 0; i < bundle.packets.size(); i++) {
    const std::vector<uint8_t>& p = bundle.packets[i];
    LeagueScores scores;
    if (!LeagueScoresDecode(p.data(), p.size(), scores, why)) return false;
    LeagueHeld held;
    if (!Verdicts(scores, bundle.verdicts[i], held, why)) return false;
    held.bytes = p;
    state.held[scores.sender] = held;
  }
  if (!Levels(bundle, state, why) || !Records(bundle, state, why)) return false;
  state.seasonStart = bundle.seasonStart;
  state.champion = bundle.champion;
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
  for (size_t i = 0; i < previous.packets.size(); i++) {
    const std::vector<uint8_t>& p = previous.packets[i];
    LeagueScores scores;
    LeagueHeld held;
    if (LeagueScoresDecode(p.data(), p.size(), scores, why) && scores.season == state.season &&
        scores.sequence <= kLeagueSequenceMax && LeagueRosterFind(state, scores.sender) &&
        LeaguePacketVerify(LeagueRosterFind(state, scores.sender)->key, p) &&
        Verdicts(scores, previous.verdicts[i], held, why)) {
      // A packet under a key league.ini no longer lists stays behind: the
      // members would refuse every bundle carrying it.
      held.bytes = p;
      state.held[scores.sender] = held;
      Taken(state, scores.sender, LeagueRosterFind(state, scores.sender)->key, scores.sequence);
    }
  }
  if (previous.season == state.season) {
    state.seasonStart = previous.seasonStart;
    state.champion = previous.champion;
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
