// The league packet reader and the merge rules over any bytes, as the
// inbound may hold them.
//
// Checked: the head's verdict and the decoders never read past the end;
// whatever decodes holds to the bounds (15 entries, names of 30 without a
// control byte, a roster of at most kLeagueMaxMembers, 15 records of at
// most kLeagueRecordMaxBytes, levels and verdicts within theirs) and,
// written again, gives back the same bytes up to the signature; a hub's
// and a member's checks either take it or say why.
//
// The rules behind the signatures: the input is also signed here as its
// claimed sender would sign it (77:1/N with the key seeded by N; a bundle
// by the hub, every packet in it by its own sender), and given to a hub of
// 77:1/1 holding 77:1/2's packet of sequence 5, and to the member 77:1/2
// holding bundle 10. Whatever is taken keeps every rule (of the roster, of
// the season, above the last sequence, the member's own key listed, keys
// never changed, names printable); whatever is refused changes nothing.
// A records packet goes to the hub's records check; a bundle's records
// are also given to a hub judging its packets: whatever it takes re-plays
// to its entry, and no game is taken twice. A bundle a member takes has
// every place of its standings re-played, each a game of its own.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "league/judge.h"
#include "league/merge.h"

static const LeagueAddress kHub{77, 1, 1, 0}, kSelf{77, 1, 2, 0}, kOther{77, 1, 3, 0};

// The key of 77:1/N: seeded by N's low byte (the tests' seeded keys).
static const LeagueKeyPair& KeyOf(uint16_t node) {
  static LeagueKeyPair pairs[256];
  static bool made[256];
  const uint8_t n = static_cast<uint8_t>(node);
  if (!made[n]) {
    uint8_t seed[32] = {n};
    LeagueKeysStart();
    LeagueKeyFromSeed(seed, pairs[n]);
    made[n] = true;
  }
  return pairs[n];
}

static void SameUpToSignature(const std::vector<uint8_t>& again, const uint8_t* data, size_t size) {
  FUZZ_CHECK(again.size() == size && memcmp(again.data(), data, size - kLeagueSignatureBytes) == 0);
}

static void Printable(const LeagueScores& s) {
  for (int i = 0; i < s.count; i++) FUZZ_CHECK(!TextHasControl(s.entry[i].name));
}

// The smallest level a game plays: a food beside the start.
static std::vector<uint8_t> Level() {
  static const char kLevel[] = "#####\r\n# . #\r\n#####\r\n";
  return std::vector<uint8_t>(kLevel, kLevel + sizeof kLevel - 1);
}

static std::vector<LeagueRosterMember> Roster() {
  std::vector<LeagueRosterMember> roster;
  for (const LeagueAddress& a : {kHub, kSelf, kOther}) {
    LeagueRosterMember m;
    m.address = a;
    m.bbs = Text30("BBS");
    memcpy(m.key, KeyOf(a.node).publicKey, kLeagueKeyBytes);
    roster.push_back(m);
  }
  return roster;
}

static std::vector<uint8_t> OwnPacket(const LeagueAddress& from, uint64_t sequence) {
  LeagueScores s;
  s.season = 1;
  s.sender = from;
  s.sequence = sequence;
  s.count = 1;
  s.entry[0] = LeagueEntry{100, Text30("Ann")};
  return LeagueScoresEncode("SNAKE", s, KeyOf(from.node));
}

// A scores packet's bytes with the signature its claimed sender would
// make; anything else as it is.
static std::vector<uint8_t> SignedBySender(const std::vector<uint8_t>& packet) {
  LeagueScores s;
  std::string why;
  if (!LeagueScoresDecode(packet.data(), packet.size(), s, why)) return packet;
  std::vector<uint8_t> out = packet;
  const size_t body = out.size() - kLeagueSignatureBytes;
  LeagueSign(KeyOf(s.sender.node), out.data(), body, out.data() + body);
  return out;
}

static bool SameHeld(const std::map<LeagueAddress, LeagueHeld>& a, const std::map<LeagueAddress, LeagueHeld>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [address, held] : a) {
    auto other = b.find(address);
    if (other == b.end() || other->second.bytes != held.bytes) return false;
  }
  return true;
}

static void HubRules(const std::vector<uint8_t>& packet) {
  LeagueState state;
  LeagueStateStart(state, "SNAKE", kHub, KeyOf(kHub.node).publicKey, kHub, KeyOf(kHub.node).publicKey);
  LeagueStateSetRoster(state, 1, Roster());
  std::string why;
  FUZZ_CHECK(LeagueHubTake(state, OwnPacket(kSelf, 5), why));
  const LeagueState before = state;
  why.clear();
  if (!LeagueHubTake(state, packet, why)) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(SameHeld(state.held, before.held));
    return;
  }
  LeagueScores s;
  FUZZ_CHECK(LeagueScoresDecode(packet.data(), packet.size(), s, why));
  const LeagueRosterMember* sender = LeagueRosterFind(state, s.sender);
  FUZZ_CHECK(sender != nullptr && !(s.sender == kHub));
  FUZZ_CHECK(LeaguePacketVerify(sender->key, packet));
  FUZZ_CHECK(s.season == state.season);
  auto old = before.held.find(s.sender);
  FUZZ_CHECK(old == before.held.end() || s.sequence > old->second.scores.sequence);
  FUZZ_CHECK(state.held.at(s.sender).bytes == packet);
  FUZZ_CHECK(state.held.size() == before.held.size() + (old == before.held.end() ? 1 : 0));
  Printable(s);
}

static void MemberRules(const std::vector<uint8_t>& packet) {
  LeagueState state;
  LeagueStateStart(state, "SNAKE", kSelf, KeyOf(kSelf.node).publicKey, kHub, KeyOf(kHub.node).publicKey);
  LeagueBundle first;
  first.season = 1;
  first.hub = kHub;
  first.sequence = 10;
  first.roster = Roster();
  first.levels = {Level()};
  first.packets = {OwnPacket(kSelf, 5)};
  first.verdicts = {{kLeagueVerdictNoRecord}};
  std::string why;
  FUZZ_CHECK(LeagueMemberTake(state, LeagueBundleEncode("SNAKE", first, KeyOf(kHub.node)), why));
  const LeagueState before = state;
  why.clear();
  if (!LeagueMemberTake(state, packet, why)) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(state.bundleSequence == before.bundleSequence && state.season == before.season);
    FUZZ_CHECK(state.bundle == before.bundle && SameHeld(state.held, before.held));
    return;
  }
  LeagueBundle b;
  FUZZ_CHECK(LeagueBundleDecode(packet.data(), packet.size(), b, why));
  FUZZ_CHECK(LeaguePacketVerify(KeyOf(kHub.node).publicKey, packet));
  FUZZ_CHECK(b.hub == kHub && b.season >= before.season && b.sequence > before.bundleSequence);
  FUZZ_CHECK(state.season == b.season && state.bundleSequence == b.sequence && state.bundle == packet);
  const LeagueRosterMember* self = LeagueRosterFind(state, kSelf);
  FUZZ_CHECK(self != nullptr && memcmp(self->key, KeyOf(kSelf.node).publicKey, kLeagueKeyBytes) == 0);
  for (const LeagueRosterMember& m : before.roster) {
    const LeagueRosterMember* now = LeagueRosterFind(state, m.address);
    FUZZ_CHECK(now == nullptr || memcmp(now->key, m.key, kLeagueKeyBytes) == 0);
  }
  for (const LeagueRosterMember& m : state.roster) FUZZ_CHECK(!TextHasControl(m.bbs));
  FUZZ_CHECK(state.held.size() == b.packets.size());
  for (const auto& [address, held] : state.held) {
    const LeagueRosterMember* sender = LeagueRosterFind(state, address);
    FUZZ_CHECK(sender != nullptr && LeaguePacketVerify(sender->key, held.bytes));
    FUZZ_CHECK(held.scores.season == b.season && held.scores.sender == address);
    Printable(held.scores);
  }
  // Every place of the standings re-played here, each a game of its own.
  std::map<Digest, bool> games;
  const std::vector<LeaguePlace> places = LeagueStandingsPlaces(state);
  FUZZ_CHECK(state.records.size() == places.size());
  for (const LeaguePlace& p : places) {
    auto record = state.records.find(p.entry->record);
    FUZZ_CHECK(record != state.records.end());
    LeagueGame game;
    LeagueGameCheck(record->second, state.levels, game);
    FUZZ_CHECK(LeagueJudgeEntry(*p.entry, &game, state.seasonStart, why) == kLeagueVerdictTaken);
    FUZZ_CHECK(games.emplace(game.identity, true).second);
  }
}

static void RecordsRules(const std::vector<uint8_t>& packet) {
  LeagueState state;
  LeagueStateStart(state, "SNAKE", kHub, KeyOf(kHub.node).publicKey, kHub, KeyOf(kHub.node).publicKey);
  LeagueStateSetRoster(state, 1, Roster());
  LeagueRecordMap arrived;
  std::string why;
  if (!LeagueHubTakeRecords(state, packet, arrived, why)) {
    FUZZ_CHECK(!why.empty() && arrived.empty());
    return;
  }
  LeagueRecords r;
  FUZZ_CHECK(LeagueRecordsDecode(packet.data(), packet.size(), r, why));
  const LeagueRosterMember* sender = LeagueRosterFind(state, r.sender);
  FUZZ_CHECK(sender != nullptr && !(r.sender == kHub) && LeaguePacketVerify(sender->key, packet));
  FUZZ_CHECK(r.season == state.season && arrived.size() <= r.records.size());
  for (const auto& [digest, bytes] : arrived) {
    Digest d;
    DigestOf(bytes.data(), bytes.size(), d);
    FUZZ_CHECK(d == digest && bytes.size() <= kLeagueRecordMaxBytes);
  }
}

// A hub of the bundle's roster and levels judging its packets with its
// records: what it takes holds, each game for one entry.
static void JudgeRules(const LeagueBundle& bundle) {
  LeagueState state;
  LeagueStateStart(state, "SNAKE", kHub, KeyOf(kHub.node).publicKey, kHub, KeyOf(kHub.node).publicKey);
  LeagueStateSetRoster(state, 1, Roster());
  std::string why;
  if (!LeagueLevelsOfBytes(bundle.levels, state.levels, why)) return;
  LeagueRecordMap arrived;
  for (const std::vector<uint8_t>& r : bundle.records) {
    Digest d;
    DigestOf(r.data(), r.size(), d);
    arrived[d] = r;
  }
  for (const std::vector<uint8_t>& p : bundle.packets) LeagueHubTake(state, SignedBySender(p), why);
  std::vector<LeagueRefusal> refused;
  LeagueHubJudge(state, arrived, nullptr, nullptr, refused);
  std::map<Digest, bool> games;
  for (const auto& [address, held] : state.held) {
    for (int i = 0; i < held.scores.count; i++) {
      const LeagueEntry& e = held.scores.entry[i];
      FUZZ_CHECK(held.verdict[i] < kLeagueVerdicts);
      FUZZ_CHECK((held.verdict[i] == kLeagueVerdictNoRecord) == (e.record == Digest{}));
      if (held.verdict[i] != kLeagueVerdictTaken) continue;
      LeagueGame game;
      LeagueGameCheck(arrived.at(e.record), state.levels, game);
      FUZZ_CHECK(LeagueJudgeEntry(e, &game, state.seasonStart, why) == kLeagueVerdictTaken);
      FUZZ_CHECK(games.emplace(game.identity, true).second);
    }
  }
  for (const LeagueRefusal& r : refused) FUZZ_CHECK(r.verdict >= kLeagueVerdictOtherScore && !r.why.empty());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint16_t version = 0;
  LeagueLook look = LeaguePacketLook(data, size, "SNAKE", version);
  FUZZ_CHECK(!(look == kLeagueLookOurs && version != kLeagueFormatVersion));

  const std::vector<uint8_t> packet(data, data + size);
  std::string why;
  LeagueScores scores;
  if (LeagueScoresDecode(data, size, scores, why)) {
    FUZZ_CHECK(scores.count >= 0 && scores.count <= kLeagueEntries);
    for (int i = 0; i < scores.count; i++) FUZZ_CHECK(scores.entry[i].name.len <= Text30::Capacity());
    Printable(scores);
    if (look == kLeagueLookOurs) SameUpToSignature(LeagueScoresEncode("SNAKE", scores, KeyOf(0)), data, size);
  } else {
    FUZZ_CHECK(!why.empty());
  }
  LeagueBundle bundle;
  const bool isBundle = LeagueBundleDecode(data, size, bundle, why);
  if (isBundle) {
    FUZZ_CHECK(bundle.roster.size() <= static_cast<size_t>(kLeagueMaxMembers));
    FUZZ_CHECK(bundle.packets.size() <= bundle.roster.size());
    FUZZ_CHECK(bundle.verdicts.size() == bundle.packets.size());
    FUZZ_CHECK(!bundle.levels.empty() && bundle.levels.size() <= static_cast<size_t>(kLeagueMaxLevels));
    for (const std::vector<uint8_t>& l : bundle.levels) FUZZ_CHECK(l.size() <= kLeagueLevelMaxBytes);
    FUZZ_CHECK(bundle.records.size() <= static_cast<size_t>(kLeagueEntries));
    for (const std::vector<uint8_t>& r : bundle.records) FUZZ_CHECK(r.size() <= kLeagueRecordMaxBytes);
    for (const LeagueRosterMember& m : bundle.roster) FUZZ_CHECK(!TextHasControl(m.bbs));
    FUZZ_CHECK(!TextHasControl(bundle.champion.name) && !TextHasControl(bundle.champion.bbs));
    if (look == kLeagueLookOurs) SameUpToSignature(LeagueBundleEncode("SNAKE", bundle, KeyOf(0)), data, size);
  }
  LeagueRecords records;
  if (LeagueRecordsDecode(data, size, records, why)) {
    FUZZ_CHECK(records.records.size() <= static_cast<size_t>(kLeagueEntries));
    for (const std::vector<uint8_t>& r : records.records) FUZZ_CHECK(r.size() <= kLeagueRecordMaxBytes);
    if (look == kLeagueLookOurs) SameUpToSignature(LeagueRecordsEncode("SNAKE", records, KeyOf(0)), data, size);
  }

  // As it came: the signature checks.
  HubRules(packet);
  MemberRules(packet);
  RecordsRules(packet);
  // Signed as built: the rules behind them.
  HubRules(SignedBySender(packet));
  if (isBundle) {
    JudgeRules(bundle);
    for (std::vector<uint8_t>& p : bundle.packets) p = SignedBySender(p);
    MemberRules(LeagueBundleEncode("SNAKE", bundle, KeyOf(kHub.node)));
  }
  if (LeagueRecordsDecode(data, size, records, why)) {
    std::vector<uint8_t> signedAsBuilt = packet;
    const size_t body = signedAsBuilt.size() - kLeagueSignatureBytes;
    LeagueSign(KeyOf(records.sender.node), signedAsBuilt.data(), body, signedAsBuilt.data() + body);
    RecordsRules(signedAsBuilt);
  }
  return 0;
}
