// The league's checks and merge: every reason a hub or a member refuses a
// packet, each leaving the state as it was; the latest packet of each BBS
// wins whatever the order packets come in; the standings' fixed order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "league/merge.h"
#include "league/standings.h"

#include "tests/support/games.h"
#include "tests/support/league.h"
#include "tests/support/league_layout.h"

namespace {

const LeagueAddress kHub{77, 1, 1, 0}, kA{77, 1, 2, 0}, kB{77, 1, 3, 0}, kStranger{77, 1, 9, 0};

const LeagueKeyPair kHubKeys = SeededKeys(1), kAKeys = SeededKeys(2), kBKeys = SeededKeys(3), kOtherKeys = SeededKeys(4);

std::vector<LeagueRosterMember> Roster() {
  return {RosterMember(kB, "Bravo BBS", kBKeys), RosterMember(kHub, "Hub BBS", kHubKeys),
          RosterMember(kA, "Alpha BBS", kAKeys)};
}

// Every record the tests' packets name, by digest: what their senders
// would send along.
LeagueRecordMap& Records() {
  static LeagueRecordMap records;
  return records;
}

// An entry of a real game of that score (when a game can reach it; none
// else has a record); each BBS's games, and the nth of a name and score,
// are other games than the first.
LeagueEntry Entry(int32_t score, const std::string& name, const LeagueAddress& from = kA, int nth = 0) {
  if (!GameTotalReachable(score)) return LeagueEntry{score, Text30(name.c_str()), {}, 0};
  const int variant = 1 + static_cast<int>(std::hash<std::string>{}(LeagueAddressText(from) + name) % 40000) +
                      40000 * nth + score % 7;
  const std::vector<uint8_t> record = GameRecordBytes(name, score, 1700000000, variant);
  LeagueEntry e = GameEntry(record);
  Records()[e.record] = record;
  return e;
}

std::vector<uint8_t> Packet(const LeagueAddress& from, uint64_t sequence, std::vector<int32_t> scores,
                            const LeagueKeyPair& keys, uint32_t season = 1, const char* league = "SNAKE") {
  LeagueScores s;
  s.season = season;
  s.sender = from;
  s.sequence = sequence;
  s.created = 1700000000;
  for (size_t i = 0; i < scores.size(); i++) {
    const int nth = static_cast<int>(std::count(scores.begin(), scores.begin() + static_cast<long>(i), scores[i]));
    s.entry[s.count++] = Entry(scores[i], "p" + std::to_string(scores[i]), from, nth);
  }
  return LeagueScoresEncode(league, s, keys);
}

LeagueState HubState() {
  LeagueState state;
  LeagueStateStart(state, "SNAKE", kHub, kHubKeys.publicKey, kHub, kHubKeys.publicKey);
  LeagueStateSetRoster(state, 1, Roster());
  state.levels = GameLevels();
  return state;
}

// The hub's judging with every record its members sent.
void Judge(LeagueState& state, std::vector<LeagueRefusal>* refused = nullptr) {
  std::vector<LeagueRefusal> ignored;
  LeagueHubJudge(state, Records(), nullptr, nullptr, refused ? *refused : ignored);
}

// A member's scores packet, taken and judged by the hub.
bool HubTakes(LeagueState& state, const std::vector<uint8_t>& packet, std::string& why) {
  if (!LeagueHubTake(state, packet, why)) return false;
  Judge(state);
  return true;
}

LeagueState MemberState() {
  LeagueState state;
  LeagueStateStart(state, "SNAKE", kA, kAKeys.publicKey, kHub, kHubKeys.publicKey);
  return state;
}

// A bundle as an honest hub would make it of these packets: each entry
// with a record judged against the league's levels, and the records of
// the standings that come of them.
LeagueBundle BundleOf(uint64_t sequence, const std::vector<std::vector<uint8_t>>& packets,
                      std::vector<LeagueRosterMember> roster = Roster(), uint32_t season = 1, LeagueAddress hub = kHub) {
  LeagueBundle b;
  b.season = season;
  b.hub = hub;
  b.sequence = sequence;
  b.roster = roster;
  b.levels = GameLevelBytes();
  b.packets = packets;
  LeagueState standings;
  LeagueStateStart(standings, "SNAKE", hub, kHubKeys.publicKey, hub, kHubKeys.publicKey);
  LeagueStateSetRoster(standings, season, roster);
  const LeagueLevels levels = GameLevels();
  for (const std::vector<uint8_t>& p : packets) {
    LeagueScores scores;
    std::string why;
    b.verdicts.emplace_back();
    if (!LeagueScoresDecode(p.data(), p.size(), scores, why)) continue;
    LeagueHeld held{scores, p, {}};
    for (int i = 0; i < scores.count; i++) {
      auto record = Records().find(scores.entry[i].record);
      LeagueGame game;
      if (record != Records().end()) LeagueGameCheck(record->second, levels, game);
      held.verdict[i] = LeagueJudgeEntry(scores.entry[i], record != Records().end() ? &game : nullptr, 0, why);
      b.verdicts.back().push_back(held.verdict[i]);
    }
    if (standings.held.count(scores.sender) == 0) standings.held[scores.sender] = held;
  }
  for (const Digest& d : LeagueStandingsRecords(standings)) b.records.push_back(Records().at(d));
  return b;
}

std::vector<uint8_t> Bundle(uint64_t sequence, const std::vector<std::vector<uint8_t>>& packets,
                            std::vector<LeagueRosterMember> roster = Roster(), const LeagueKeyPair& keys = kHubKeys,
                            uint32_t season = 1, LeagueAddress hub = kHub) {
  return LeagueBundleEncode("SNAKE", BundleOf(sequence, packets, std::move(roster), season, hub), keys);
}

std::string Standings(const LeagueState& state) {
  LeagueStandings s;
  LeagueStandingsCompute(state, s);
  return LeagueStandingsText(s);
}

// A hub holding one packet of A (sequence 5); each case must be refused
// with its reason and change nothing.
TEST(LeagueMerge, HubRefusesEveryBadPacketAndChangesNothing) {
  std::vector<uint8_t> forged = Packet(kA, 6, {900}, kAKeys);
  forged[PacketSignatureAt(forged.size()) - 1] ^= 1;  // the last letter of a name
  std::vector<uint8_t> future = Packet(kA, 6, {900}, kAKeys);
  future[kPacketVersionAt] = 3;
  std::vector<uint8_t> cut = Packet(kA, 6, {900}, kAKeys);
  cut.resize(cut.size() - 1);
  struct Case {
    const char* label;
    std::vector<uint8_t> packet;
    const char* why;
  } cases[] = {
      {"a byte changed", forged, "not signed with 77:1/2's key"},
      {"signed with another key", Packet(kA, 6, {900}, kOtherKeys), "not signed with 77:1/2's key"},
      {"B pretending to be A", Packet(kA, 6, {900}, kBKeys), "not signed with 77:1/2's key"},
      {"a replayed old packet", Packet(kA, 4, {900}, kAKeys), "sequence 4, not above the last one kept (5)"},
      {"the same sequence again", Packet(kA, 5, {900}, kAKeys), "sequence 5, not above the last one kept (5)"},
      {"a sequence past the ceiling", Packet(kA, UINT64_MAX, {900}, kAKeys), "above the highest a packet may carry"},
      {"another season", Packet(kA, 6, {900}, kAKeys, 2), "for season 2, the league is in season 1"},
      {"not in the roster", Packet(kStranger, 6, {900}, kOtherKeys), "77:1/9, which is not in the roster"},
      {"posing as the hub", Packet(kHub, 6, {900}, kHubKeys), "claims to come from this hub"},
      {"another league", Packet(kA, 6, {900}, kAKeys, 1, "OTHER"), "not a packet of league SNAKE"},
      {"an unknown version", future, "format version 3, this program reads version 2"},
      {"cut short", cut, "malformed"},
      {"a bundle", Bundle(7, {}), "a hub takes only its members' scores"},
  };
  for (const Case& c : cases) {
    LeagueState state = HubState();
    std::string why;
    ASSERT_TRUE(HubTakes(state, Packet(kA, 5, {100}, kAKeys), why)) << why;
    const std::string before = Standings(state);
    EXPECT_FALSE(HubTakes(state, c.packet, why)) << c.label;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
    EXPECT_EQ(state.held.at(kA).scores.sequence, 5u) << c.label;
    EXPECT_EQ(Standings(state), before) << c.label;
  }
}

// A member holding bundle 10; each case must be refused whole.
TEST(LeagueMerge, MemberRefusesEveryBadBundleAndChangesNothing) {
  const std::vector<uint8_t> a = Packet(kA, 5, {100}, kAKeys), b = Packet(kB, 5, {200}, kBKeys);
  std::vector<uint8_t> rosterAltered = Bundle(11, {a, b});
  rosterAltered[kBundleRosterAt + kMemberBbsAt + 1] ^= 0x20;  // a letter of the first BBS name
  std::vector<LeagueRosterMember> swapped = Roster();
  memcpy(swapped[2].key, kOtherKeys.publicKey, kLeagueKeyBytes);  // A's key replaced
  std::vector<LeagueRosterMember> withoutA = Roster();
  withoutA.pop_back();
  std::vector<LeagueRosterMember> twice = Roster();
  twice.push_back(twice[0]);
  std::vector<uint8_t> innerForged = b;
  innerForged[kPacketSequenceAt + 7] ^= 1;  // the sequence's highest byte
  struct Case {
    const char* label;
    std::vector<uint8_t> bundle;
    const char* why;
  } cases[] = {
      {"the roster altered", rosterAltered, "not signed with the hub's key"},
      {"signed with another key", Bundle(11, {a, b}, Roster(), kOtherKeys), "not signed with the hub's key"},
      {"a replayed old bundle", Bundle(9, {a, b}), "sequence 9, not above the last one kept (10)"},
      {"an older season", Bundle(11, {a, b}, Roster(), kHubKeys, 0), "season 0, after season 1"},
      {"from another hub address", Bundle(11, {a, b}, Roster(), kHubKeys, 1, kB), "from 77:1/3, the hub is 77:1/1"},
      {"a forged packet inside", Bundle(11, {a, innerForged}), "packet 2 is refused: from 77:1/3, but not signed"},
      {"a member posing as another inside", Bundle(11, {a, Packet(kB, 6, {999}, kAKeys)}), "not signed with 77:1/3"},
      {"a packet of another season inside", Bundle(11, {a, Packet(kB, 6, {1}, kBKeys, 2)}), "for season 2"},
      {"a stranger's packet inside", Bundle(11, {a, Packet(kStranger, 6, {1}, kOtherKeys)}), "not in the roster"},
      {"two packets of one BBS", Bundle(11, {a, Packet(kA, 6, {1}, kAKeys)}), "two packets from 77:1/2"},
      {"a key swapped in the roster", Bundle(11, {Packet(kA, 6, {9}, kOtherKeys)}, swapped),
       "does not list this BBS (77:1/2) with its own key"},
      {"this BBS left out", Bundle(11, {b}, withoutA), "does not list this BBS"},
      {"a BBS listed twice", Bundle(11, {a}, twice), "lists 77:1/3 twice"},
      {"a member's scores", b, "a member takes only the hub's bundles"},
  };
  for (const Case& c : cases) {
    LeagueState state = MemberState();
    std::string why;
    ASSERT_TRUE(LeagueMemberTake(state, Bundle(10, {a, b}), why)) << why;
    const std::string before = Standings(state);
    EXPECT_FALSE(LeagueMemberTake(state, c.bundle, why)) << c.label;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
    EXPECT_EQ(state.bundleSequence, 10u) << c.label;
    EXPECT_EQ(Standings(state), before) << c.label;
  }
}

// A roster that changes a key the member has seen is refused even when the
// member's own entry is right.
TEST(LeagueMerge, MemberKeepsTheKeysItHasSeen) {
  LeagueState state = MemberState();
  std::string why;
  ASSERT_TRUE(LeagueMemberTake(state, Bundle(10, {}), why)) << why;
  std::vector<LeagueRosterMember> swapped = Roster();
  memcpy(swapped[0].key, kOtherKeys.publicKey, kLeagueKeyBytes);  // B's key
  EXPECT_FALSE(LeagueMemberTake(state, Bundle(11, {Packet(kB, 1, {5000}, kOtherKeys)}, swapped), why));
  EXPECT_NE(why.find("changes the key of 77:1/3"), std::string::npos) << why;
}

std::vector<LeagueRosterMember> Without(const LeagueAddress& gone) {
  std::vector<LeagueRosterMember> roster = Roster();
  roster.erase(std::remove_if(roster.begin(), roster.end(), [&](const LeagueRosterMember& m) { return m.address == gone; }),
               roster.end());
  return roster;
}

std::vector<LeagueRosterMember> KeyedBy(const LeagueAddress& who, const LeagueKeyPair& keys) {
  std::vector<LeagueRosterMember> roster = Roster();
  for (LeagueRosterMember& m : roster) {
    if (m.address == who) memcpy(m.key, keys.publicKey, kLeagueKeyBytes);
  }
  return roster;
}

bool SamePins(const LeagueState& x, const LeagueState& y) {
  if (x.pins.size() != y.pins.size()) return false;
  for (const auto& [address, pin] : x.pins) {
    auto other = y.pins.find(address);
    if (other == y.pins.end() || other->second.sequence != pin.sequence ||
        memcmp(other->second.key, pin.key, kLeagueKeyBytes) != 0) {
      return false;
    }
  }
  return true;
}

// A member fed bundles in turn: the last one is refused whole, with its
// reason, leaving bundle, standings and pins as they were; or taken. A key
// once taken and a sequence once reached hold even for a BBS that left the
// roster in between.
TEST(LeagueMerge, MemberNeverLetsAKeyChangeOrAPacketGoBack) {
  const std::vector<uint8_t> a = Packet(kA, 5, {100}, kAKeys), b = Packet(kB, 5, {200}, kBKeys),
                             hub = Packet(kHub, 5, {300}, kHubKeys);
  const std::vector<uint8_t> forgedB = Packet(kB, 9, {5000}, kHubKeys);  // the hub's row passed off as B's
  struct Case {
    const char* label;
    std::vector<std::vector<uint8_t>> before;
    std::vector<uint8_t> last;
    const char* why;  // nullptr: taken
  } cases[] = {
      {"B dropped, then listed under the hub's key with a forged row",
       {Bundle(10, {a, b}), Bundle(11, {a}, Without(kB))}, Bundle(12, {a, forgedB}, KeyedBy(kB, kHubKeys)),
       "changes the key of 77:1/3"},
      {"B dropped twice over, then listed under another key",
       {Bundle(10, {a, b}), Bundle(11, {a}, Without(kB)), Bundle(12, {a}, Without(kB))},
       Bundle(13, {a, Packet(kB, 1, {5000}, kOtherKeys)}, KeyedBy(kB, kOtherKeys)), "changes the key of 77:1/3"},
      {"B's key swapped while listed", {Bundle(10, {a, b})}, Bundle(11, {a, forgedB}, KeyedBy(kB, kHubKeys)),
       "changes the key of 77:1/3"},
      {"B's older packet", {Bundle(10, {a, b})}, Bundle(11, {a, Packet(kB, 4, {900}, kBKeys)}),
       "carrying 77:1/3's packet with sequence 4, older than sequence 5 taken before"},
      {"B dropped, then back with its older packet", {Bundle(10, {a, b}), Bundle(11, {a}, Without(kB))},
       Bundle(12, {a, Packet(kB, 4, {900}, kBKeys)}), "77:1/3's packet with sequence 4, older than sequence 5"},
      {"B's packet left out, then its older one", {Bundle(10, {a, b}), Bundle(11, {a})},
       Bundle(12, {a, Packet(kB, 4, {900}, kBKeys)}), "77:1/3's packet with sequence 4, older than sequence 5"},
      {"this BBS's own older packet", {Bundle(10, {a, b})}, Bundle(11, {Packet(kA, 4, {900}, kAKeys), b}),
       "77:1/2's packet with sequence 4, older"},
      {"the hub's own older packet", {Bundle(10, {a, b, hub})}, Bundle(11, {a, b, Packet(kHub, 4, {900}, kHubKeys)}),
       "77:1/1's packet with sequence 4, older"},
      {"a new season with B's older packet", {Bundle(10, {a, b})},
       Bundle(11, {Packet(kB, 4, {900}, kBKeys, 2)}, Roster(), kHubKeys, 2), "77:1/3's packet with sequence 4, older"},
      {"B's packet past the ceiling", {Bundle(10, {a, b})}, Bundle(11, {a, Packet(kB, UINT64_MAX, {900}, kBKeys)}),
       "above the highest a packet may carry"},
      {"a bundle past the ceiling", {Bundle(10, {a, b})}, Bundle(UINT64_MAX, {a, b}), "above the highest"},
      {"B dropped, then back under its own key with a newer packet", {Bundle(10, {a, b}), Bundle(11, {a}, Without(kB))},
       Bundle(12, {a, Packet(kB, 6, {300}, kBKeys)}), nullptr},
      {"the same packets again", {Bundle(10, {a, b})}, Bundle(11, {a, b}), nullptr},
      {"B's packet left out", {Bundle(10, {a, b})}, Bundle(11, {a}), nullptr},
  };
  for (const Case& c : cases) {
    LeagueState state = MemberState();
    std::string why;
    for (const std::vector<uint8_t>& bundle : c.before) ASSERT_TRUE(LeagueMemberTake(state, bundle, why)) << c.label << ": " << why;
    const LeagueState before = state;
    if (!c.why) {
      EXPECT_TRUE(LeagueMemberTake(state, c.last, why)) << c.label << ": " << why;
      continue;
    }
    EXPECT_FALSE(LeagueMemberTake(state, c.last, why)) << c.label;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
    EXPECT_EQ(state.bundleSequence, before.bundleSequence) << c.label;
    EXPECT_EQ(Standings(state), Standings(before)) << c.label;
    EXPECT_TRUE(SamePins(state, before)) << c.label;
  }
}

// A lost key is replaced by the member's sysop alone; the pin it sets
// wins over the roster of the bundle the member kept, and the new key's
// sequences start afresh.
TEST(LeagueMerge, OnlyTheSysopReplacesAKey) {
  LeagueState state = MemberState();
  std::string why;
  ASSERT_TRUE(LeagueMemberTake(state, Bundle(10, {Packet(kB, 500, {200}, kBKeys)}), why)) << why;
  const std::vector<uint8_t> rekeyed = Bundle(11, {Packet(kB, 1, {250}, kOtherKeys)}, KeyedBy(kB, kOtherKeys));
  EXPECT_FALSE(LeagueMemberTake(state, rekeyed, why));
  LeagueStateTrust(state, kB, kOtherKeys.publicKey);
  EXPECT_EQ(state.pins.at(kB).sequence, 0u);
  // The next pass starts from the pins and the kept bundle, old key and all.
  LeagueState next = MemberState();
  next.pins = state.pins;
  ASSERT_TRUE(LeagueMemberRestore(next, state.bundle));
  EXPECT_EQ(memcmp(next.pins.at(kB).key, kOtherKeys.publicKey, kLeagueKeyBytes), 0);
  EXPECT_TRUE(LeagueMemberTake(next, rekeyed, why)) << why;
  EXPECT_EQ(next.pins.at(kB).sequence, 1u);
  // Trusting the key it already has changes nothing.
  LeagueStateTrust(next, kB, kOtherKeys.publicKey);
  EXPECT_EQ(next.pins.at(kB).sequence, 1u);
}

// A hub holding A's packet 5; the roster changes, then one packet comes.
TEST(LeagueMerge, HubNeverTakesBackAnOlderPacket) {
  struct Case {
    const char* label;
    std::vector<LeagueRosterMember> between, after;  // league.ini's rosters after A's packet 5
    std::vector<uint8_t> packet;
    const char* why;  // nullptr: taken
  } cases[] = {
      {"A off the roster and back, its packet 4 replayed", Without(kA), Roster(), Packet(kA, 4, {900}, kAKeys),
       "sequence 4, not above the last one kept (5)"},
      {"A off the roster and back, its packet 5 again", Without(kA), Roster(), Packet(kA, 5, {900}, kAKeys),
       "sequence 5, not above the last one kept (5)"},
      {"A off the roster and back, its packet 6", Without(kA), Roster(), Packet(kA, 6, {900}, kAKeys), nullptr},
      {"A's key replaced in league.ini: a new sender", Without(kA), KeyedBy(kA, kOtherKeys),
       Packet(kA, 1, {900}, kOtherKeys), nullptr},
      {"A's key replaced in league.ini and back: the old key's mark holds", KeyedBy(kA, kOtherKeys), Roster(),
       Packet(kA, 4, {900}, kAKeys), "sequence 4, not above the last one kept (5)"},
  };
  for (const Case& c : cases) {
    LeagueState state = HubState();
    std::string why;
    ASSERT_TRUE(HubTakes(state, Packet(kA, 5, {100}, kAKeys), why)) << why;
    LeagueStateSetRoster(state, 1, c.between);
    LeagueStateSetRoster(state, 1, c.after);
    EXPECT_EQ(HubTakes(state, c.packet, why), c.why == nullptr) << c.label << ": " << why;
    if (c.why) {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
    }
  }
}

// A hub given a new key for A in league.ini keeps only what its roster
// still vouches for: A's packet under the old key stays behind, so the
// members that trusted the new key take the next bundle; the others stay.
TEST(LeagueMerge, HubKeepsOnlyPacketsItsRosterVouchesFor) {
  struct Case {
    const char* label;
    std::vector<LeagueRosterMember> roster;
    bool keepsA;
  } cases[] = {
      {"the same keys", Roster(), true},
      {"A's key replaced", KeyedBy(kA, kOtherKeys), false},
      {"B's key replaced", KeyedBy(kB, kOtherKeys), true},
      {"A gone", Without(kA), false},
  };
  LeagueState sent = HubState();
  std::string why;
  ASSERT_TRUE(HubTakes(sent, Packet(kA, 5, {100}, kAKeys), why)) << why;
  LeagueBundle b = LeagueStateBundle(sent, {});
  b.sequence = 30;
  const std::vector<uint8_t> bundle = LeagueBundleEncode("SNAKE", b, kHubKeys);
  for (const Case& c : cases) {
    LeagueState state = HubState();
    LeagueStateSetRoster(state, 1, c.roster);
    LeagueBundle previous;
    ASSERT_TRUE(LeagueHubRestore(state, bundle, previous)) << c.label;
    EXPECT_EQ(state.held.count(kA), c.keepsA ? 1u : 0u) << c.label;
  }
}

// A sender's next sequence: above its last, never below the clock, and
// never past the ceiling, so that no packet leaves a sender without room.
TEST(LeagueMerge, SequencesGoOnBelowTheCeiling) {
  const int64_t now = 1700000000;
  struct Case {
    const char* label;
    uint64_t last;
    int64_t now;
    uint64_t next;  // 0: refused
  } cases[] = {
      {"none yet: the clock", 0, now, 1700000000},
      {"the clock behind the last", 2000000000, now, 2000000001},
      {"the clock ahead of the last", 5, now, 1700000000},
      {"a clock before 1970", 5, -1, 6},
      {"a clock past the year 9999", 5, kLeagueClockMax + 1, 6},
      {"the clock at the year 9999", 5, kLeagueClockMax, kLeagueClockMax},
      {"a last of 2^64-1, never taken by anybody", UINT64_MAX, now, 1700000000},
      {"a last just above the ceiling", kLeagueSequenceMax + 1, now, 1700000000},
      {"a last just below the ceiling", kLeagueSequenceMax - 1, now, kLeagueSequenceMax},
      {"a last at the ceiling", kLeagueSequenceMax, now, 0},
  };
  for (const Case& c : cases) {
    uint64_t next = 0;
    std::string why;
    EXPECT_EQ(LeagueNextSequence(c.last, c.now, next, why), c.next != 0) << c.label;
    if (c.next) {
      EXPECT_EQ(next, c.next) << c.label;
    } else {
      EXPECT_NE(why.find("the highest a packet may carry"), std::string::npos) << c.label << ": " << why;
    }
  }
}

// A BBS whose clock once ran a year ahead and whose league-state was lost
// goes on above what it sent then: a member from its own packet in the
// hub's bundle, a hub from its last bundle, given back by a member.
TEST(LeagueMerge, ABbsThatLostItsStateGoesOnAboveWhatItSent) {
  const uint64_t ahead = 1700000000 + 365 * 86400;
  struct Case {
    const char* label;
    bool hub;
    std::vector<std::vector<uint8_t>> bundle;  // the packets of the bundle taken (member) or given back (hub)
    uint64_t kept;                             // own.tzl's sequence, 0 when lost
    uint64_t last;
  } cases[] = {
      {"member, state lost", false, {Packet(kA, ahead, {100}, kAKeys)}, 0, ahead},
      {"member, own.tzl above the hub's", false, {Packet(kA, ahead, {100}, kAKeys)}, ahead + 3, ahead + 3},
      {"member, nothing of its own in the bundle", false, {Packet(kB, ahead, {100}, kBKeys)}, 0, 0},
      {"hub, state lost", true, {Packet(kHub, ahead, {100}, kHubKeys), Packet(kA, 7, {100}, kAKeys)}, 0, ahead},
  };
  for (const Case& c : cases) {
    std::string why;
    LeagueState state = c.hub ? HubState() : MemberState();
    const std::vector<uint8_t> bundle = Bundle(ahead, c.bundle);
    if (c.hub) {
      LeagueBundle given;
      ASSERT_TRUE(LeagueHubOwnBundle(state, bundle, given, why)) << c.label << ": " << why;
      EXPECT_EQ(given.sequence, ahead) << c.label;
      ASSERT_TRUE(LeagueHubRestore(state, bundle, given)) << c.label;
    } else {
      ASSERT_TRUE(LeagueMemberTake(state, bundle, why)) << c.label << ": " << why;
    }
    EXPECT_EQ(LeagueOwnLast(state, c.kept), c.last) << c.label;
    uint64_t next = 0;
    ASSERT_TRUE(LeagueNextSequence(LeagueOwnLast(state, c.kept), 1700000000, next, why)) << c.label;
    EXPECT_GT(next, c.last) << c.label;
  }
}

// What a hub takes back as its own bundle: signed by its key, from its
// address, of its league.
TEST(LeagueMerge, HubTakesBackOnlyItsOwnBundle) {
  struct Case {
    const char* label;
    std::vector<uint8_t> packet;
    const char* why;  // nullptr: taken
  } cases[] = {
      {"its own", Bundle(40, {}), nullptr},
      {"signed with another key", Bundle(40, {}, Roster(), kOtherKeys), "not signed with this hub's key"},
      {"from another address", Bundle(40, {}, Roster(), kHubKeys, 1, kB), "from 77:1/3, this hub is 77:1/1"},
      {"past the ceiling", Bundle(UINT64_MAX, {}), "above the highest"},
      {"a member's scores", Packet(kA, 5, {1}, kAKeys), "a member's scores"},
  };
  for (const Case& c : cases) {
    LeagueBundle bundle;
    std::string why;
    EXPECT_EQ(LeagueHubOwnBundle(HubState(), c.packet, bundle, why), c.why == nullptr) << c.label << ": " << why;
    if (c.why) {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
    }
  }
}

// A bundle of an older season is refused even when everything in it would
// pass: its packets are of its own season, signed by their senders, and
// its sequence is above the last.
TEST(LeagueMerge, MemberRefusesAnOlderSeasonWhosePacketsPass) {
  LeagueState state = MemberState();
  std::string why;
  ASSERT_TRUE(LeagueMemberTake(state, Bundle(10, {Packet(kA, 5, {100}, kAKeys, 2)}, Roster(), kHubKeys, 2), why))
      << why;
  const std::string before = Standings(state);
  const std::vector<uint8_t> older =
      Bundle(11, {Packet(kA, 6, {900}, kAKeys, 1), Packet(kB, 6, {800}, kBKeys, 1)}, Roster(), kHubKeys, 1);
  LeagueState fresh = MemberState();
  ASSERT_TRUE(LeagueMemberTake(fresh, older, why)) << "would pass alone: " << why;
  EXPECT_FALSE(LeagueMemberTake(state, older, why));
  EXPECT_EQ(why, "a bundle of season 1, after season 2");
  EXPECT_EQ(state.season, 2u);
  EXPECT_EQ(state.bundleSequence, 10u);
  ASSERT_EQ(state.held.size(), 1u);
  EXPECT_EQ(state.held.at(kA).scores.sequence, 5u);
  EXPECT_EQ(Standings(state), before);
}

// State, not events: any order of the same packets, duplicates and late
// ones included, leaves the same latest packets and the same standings.
TEST(LeagueMerge, OrderAndDuplicatesChangeNothing) {
  const std::vector<std::vector<uint8_t>> packets = {
      Packet(kA, 1, {10, 5}, kAKeys), Packet(kA, 2, {30, 10, 5}, kAKeys), Packet(kB, 7, {20}, kBKeys),
      Packet(kB, 8, {25, 20}, kBKeys), Packet(kA, 2, {30, 10, 5}, kAKeys)};
  std::vector<size_t> order = {0, 1, 2, 3, 4};
  std::string first;
  int permutations = 0;
  do {
    LeagueState state = HubState();
    std::string why;
    for (size_t i : order) HubTakes(state, packets[i], why);
    EXPECT_EQ(state.held.at(kA).scores.sequence, 2u);
    EXPECT_EQ(state.held.at(kB).scores.sequence, 8u);
    std::string text = Standings(state);
    if (first.empty()) first = text;
    EXPECT_EQ(text, first);
    permutations++;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(permutations, 120);
  EXPECT_NE(first.find(" 1.         30  p30                             Alpha BBS\r\n"), std::string::npos) << first;
  EXPECT_NE(first.find(" 2.         25  p25                             Bravo BBS\r\n"), std::string::npos) << first;
}

// The member gets what the hub holds: the same standings, byte for byte.
TEST(LeagueMerge, MemberShowsWhatTheHubHolds) {
  LeagueState hub = HubState();
  std::string why;
  ASSERT_TRUE(HubTakes(hub, Packet(kA, 3, {70, 60}, kAKeys), why));
  ASSERT_TRUE(HubTakes(hub, Packet(kB, 4, {65}, kBKeys), why));
  const std::vector<uint8_t> own = Packet(kHub, 1, {68}, kHubKeys);
  LeagueScores ownScores;
  ASSERT_TRUE(LeagueScoresDecode(own.data(), own.size(), ownScores, why));
  LeagueHubTakeOwn(hub, ownScores, own);
  std::vector<std::vector<uint8_t>> records;
  for (const Digest& d : LeagueStandingsRecords(hub)) records.push_back(Records().at(d));
  LeagueBundle b = LeagueStateBundle(hub, records);
  b.sequence = 1;
  LeagueState member = MemberState();
  ASSERT_TRUE(LeagueMemberTake(member, LeagueBundleEncode("SNAKE", b, kHubKeys), why)) << why;
  EXPECT_EQ(Standings(member), Standings(hub));
}

// Ties: score, then the BBS's address, then the place in its own table;
// only fifteen places, only scores above 0.
TEST(LeagueMerge, TiesFollowTheFixedOrder) {
  LeagueState state = HubState();
  std::string why;
  ASSERT_TRUE(HubTakes(state, Packet(kB, 1, {50, 50, 0}, kBKeys), why));
  ASSERT_TRUE(HubTakes(state, Packet(kA, 1, {50, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40},
                                          kAKeys),
                            why));
  LeagueStandings s;
  LeagueStandingsCompute(state, s);
  EXPECT_TRUE(s.entry[0].bbs == "Alpha BBS");
  EXPECT_TRUE(s.entry[1].bbs == "Bravo BBS");
  EXPECT_TRUE(s.entry[2].bbs == "Bravo BBS");
  for (int i = 3; i < kLeaguePlaces; i++) EXPECT_EQ(s.entry[i].score, 40) << i;
  EXPECT_EQ(s.entry[kLeaguePlaces - 1].score, 40);
}

// Only scores above 0 count: a place of 0 (or less) in a member's table
// is no place in the league's.
TEST(LeagueMerge, ScoresOfZeroDoNotCount) {
  LeagueState state = HubState();
  std::string why;
  ASSERT_TRUE(HubTakes(state, Packet(kA, 1, {50, 0}, kAKeys), why)) << why;
  ASSERT_TRUE(HubTakes(state, Packet(kB, 1, {0, -5}, kBKeys), why)) << why;
  LeagueStandings s;
  LeagueStandingsCompute(state, s);
  EXPECT_EQ(s.entry[0].score, 50);
  EXPECT_TRUE(s.entry[0].name == "p50");
  for (int i = 1; i < kLeaguePlaces; i++) {
    EXPECT_EQ(s.entry[i].score, 0) << i;
    EXPECT_TRUE(s.entry[i].name.Empty() && s.entry[i].bbs.Empty()) << i;
  }
}

// Equal scores of one BBS keep that BBS's own order, whatever their names.
TEST(LeagueMerge, EqualScoresKeepTheirBbssOrder) {
  struct Case {
    const char* label;
    std::vector<const char*> names;  // in A's own table, all scoring 50
  } cases[] = {
      {"against the alphabet", {"Zed", "Max", "Amy"}},
      {"with the alphabet", {"Amy", "Max", "Zed"}},
      {"mixed", {"Max", "Zed", "Amy", "Bo"}},
  };
  for (const Case& c : cases) {
    LeagueState state = HubState();
    LeagueScores scores;
    scores.season = 1;
    scores.sender = kA;
    scores.sequence = 1;
    for (const char* name : c.names) scores.entry[scores.count++] = Entry(50, name);
    std::string why;
    ASSERT_TRUE(HubTakes(state, LeagueScoresEncode("SNAKE", scores, kAKeys), why)) << why;
    ASSERT_TRUE(HubTakes(state, Packet(kB, 1, {50}, kBKeys), why)) << why;
    LeagueStandings s;
    LeagueStandingsCompute(state, s);
    for (size_t i = 0; i < c.names.size(); i++) EXPECT_TRUE(s.entry[i].name == c.names[i]) << c.label << " " << i;
    EXPECT_TRUE(s.entry[c.names.size()].bbs == "Bravo BBS") << c.label;
  }
}

// A new season or a BBS taken off the roster leaves the table.
TEST(LeagueMerge, NewSeasonAndRemovedMembersLeaveTheTable) {
  LeagueState state = HubState();
  std::string why;
  ASSERT_TRUE(HubTakes(state, Packet(kA, 1, {10}, kAKeys), why));
  ASSERT_TRUE(HubTakes(state, Packet(kB, 1, {20}, kBKeys), why));
  std::vector<LeagueRosterMember> roster = Roster();
  roster.erase(roster.begin());  // B leaves
  LeagueStateSetRoster(state, 1, roster);
  EXPECT_EQ(state.held.count(kB), 0u);
  EXPECT_EQ(state.held.count(kA), 1u);
  LeagueStateSetRoster(state, 2, roster);
  EXPECT_TRUE(state.held.empty());
  EXPECT_FALSE(HubTakes(state, Packet(kA, 2, {10}, kAKeys), why));
  EXPECT_TRUE(HubTakes(state, Packet(kA, 2, {10}, kAKeys, 2), why)) << why;
}

}  // namespace
