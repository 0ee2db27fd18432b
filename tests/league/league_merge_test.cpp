// The league's checks and merge: every reason a hub or a member refuses a
// packet, each leaving the state as it was; the latest packet of each BBS
// wins whatever the order packets come in; the standings' fixed order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "league/merge.h"
#include "league/standings.h"

#include "tests/support/league.h"

namespace {

const LeagueAddress kHub{77, 1, 1, 0}, kA{77, 1, 2, 0}, kB{77, 1, 3, 0}, kStranger{77, 1, 9, 0};

const LeagueKeyPair kHubKeys = SeededKeys(1), kAKeys = SeededKeys(2), kBKeys = SeededKeys(3), kOtherKeys = SeededKeys(4);

LeagueRosterMember Member(const LeagueAddress& a, const char* bbs, const LeagueKeyPair& keys) {
  LeagueRosterMember m;
  m.address = a;
  m.bbs = Text30(bbs);
  memcpy(m.key, keys.publicKey, kLeagueKeyBytes);
  return m;
}

std::vector<LeagueRosterMember> Roster() {
  return {Member(kB, "Bravo BBS", kBKeys), Member(kHub, "Hub BBS", kHubKeys), Member(kA, "Alpha BBS", kAKeys)};
}

std::vector<uint8_t> Packet(const LeagueAddress& from, uint64_t sequence, std::vector<int32_t> scores,
                            const LeagueKeyPair& keys, uint32_t season = 1, const char* league = "SNAKE") {
  LeagueScores s;
  s.season = season;
  s.sender = from;
  s.sequence = sequence;
  s.created = 1700000000;
  for (int32_t v : scores) s.entry[s.count++] = LeagueEntry{v, Text30(("p" + std::to_string(v)).c_str())};
  return LeagueScoresEncode(league, s, keys);
}

LeagueState HubState() {
  LeagueState state;
  LeagueStateStart(state, "SNAKE", kHub, kHubKeys.publicKey, kHub, kHubKeys.publicKey);
  LeagueStateSetRoster(state, 1, Roster());
  return state;
}

LeagueState MemberState() {
  LeagueState state;
  LeagueStateStart(state, "SNAKE", kA, kAKeys.publicKey, kHub, kHubKeys.publicKey);
  return state;
}

std::vector<uint8_t> Bundle(uint64_t sequence, const std::vector<std::vector<uint8_t>>& packets,
                            std::vector<LeagueRosterMember> roster = Roster(), const LeagueKeyPair& keys = kHubKeys,
                            uint32_t season = 1, LeagueAddress hub = kHub) {
  LeagueBundle b;
  b.season = season;
  b.hub = hub;
  b.sequence = sequence;
  b.roster = std::move(roster);
  b.packets = packets;
  return LeagueBundleEncode("SNAKE", b, keys);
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
  forged[forged.size() - kLeagueSignatureBytes - 1] ^= 1;  // the last letter of a name
  std::vector<uint8_t> future = Packet(kA, 6, {900}, kAKeys);
  future[8] = 2;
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
      {"another season", Packet(kA, 6, {900}, kAKeys, 2), "for season 2, the league is in season 1"},
      {"not in the roster", Packet(kStranger, 6, {900}, kOtherKeys), "77:1/9, which is not in the roster"},
      {"posing as the hub", Packet(kHub, 6, {900}, kHubKeys), "claims to come from this hub"},
      {"another league", Packet(kA, 6, {900}, kAKeys, 1, "OTHER"), "not a packet of league SNAKE"},
      {"an unknown version", future, "format version 2, this program reads version 1"},
      {"cut short", cut, "malformed"},
      {"a bundle", Bundle(7, {}), "a hub takes only its members' scores"},
  };
  for (const Case& c : cases) {
    LeagueState state = HubState();
    std::string why;
    ASSERT_TRUE(LeagueHubTake(state, Packet(kA, 5, {100}, kAKeys), why)) << why;
    const std::string before = Standings(state);
    EXPECT_FALSE(LeagueHubTake(state, c.packet, why)) << c.label;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
    EXPECT_EQ(state.held.at(kA).scores.sequence, 5u) << c.label;
    EXPECT_EQ(Standings(state), before) << c.label;
  }
}

// A member holding bundle 10; each case must be refused whole.
TEST(LeagueMerge, MemberRefusesEveryBadBundleAndChangesNothing) {
  const std::vector<uint8_t> a = Packet(kA, 5, {100}, kAKeys), b = Packet(kB, 5, {200}, kBKeys);
  std::vector<uint8_t> rosterAltered = Bundle(11, {a, b});
  rosterAltered[kLeagueHeadBytes + 1 + 4 + 8 + 8 + 8 + 2 + 8 + 1] ^= 0x20;  // a letter of a BBS name
  std::vector<LeagueRosterMember> swapped = Roster();
  memcpy(swapped[2].key, kOtherKeys.publicKey, kLeagueKeyBytes);  // A's key replaced
  std::vector<LeagueRosterMember> withoutA = Roster();
  withoutA.pop_back();
  std::vector<LeagueRosterMember> twice = Roster();
  twice.push_back(twice[0]);
  std::vector<uint8_t> innerForged = b;
  innerForged[kLeagueHeadBytes + 20] ^= 1;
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
    for (size_t i : order) LeagueHubTake(state, packets[i], why);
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
  ASSERT_TRUE(LeagueHubTake(hub, Packet(kA, 3, {70, 60}, kAKeys), why));
  ASSERT_TRUE(LeagueHubTake(hub, Packet(kB, 4, {65}, kBKeys), why));
  const std::vector<uint8_t> own = Packet(kHub, 1, {68}, kHubKeys);
  LeagueScores ownScores;
  ASSERT_TRUE(LeagueScoresDecode(own.data(), own.size(), ownScores, why));
  LeagueHubTakeOwn(hub, ownScores, own);
  LeagueBundle b = LeagueStateBundle(hub);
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
  ASSERT_TRUE(LeagueHubTake(state, Packet(kB, 1, {50, 50, 0}, kBKeys), why));
  ASSERT_TRUE(LeagueHubTake(state, Packet(kA, 1, {50, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40},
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
  ASSERT_TRUE(LeagueHubTake(state, Packet(kA, 1, {50, 0}, kAKeys), why)) << why;
  ASSERT_TRUE(LeagueHubTake(state, Packet(kB, 1, {0, -5}, kBKeys), why)) << why;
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
    for (const char* name : c.names) scores.entry[scores.count++] = LeagueEntry{50, Text30(name)};
    std::string why;
    ASSERT_TRUE(LeagueHubTake(state, LeagueScoresEncode("SNAKE", scores, kAKeys), why)) << why;
    ASSERT_TRUE(LeagueHubTake(state, Packet(kB, 1, {50}, kBKeys), why)) << why;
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
  ASSERT_TRUE(LeagueHubTake(state, Packet(kA, 1, {10}, kAKeys), why));
  ASSERT_TRUE(LeagueHubTake(state, Packet(kB, 1, {20}, kBKeys), why));
  std::vector<LeagueRosterMember> roster = Roster();
  roster.erase(roster.begin());  // B leaves
  LeagueStateSetRoster(state, 1, roster);
  EXPECT_EQ(state.held.count(kB), 0u);
  EXPECT_EQ(state.held.count(kA), 1u);
  LeagueStateSetRoster(state, 2, roster);
  EXPECT_TRUE(state.held.empty());
  EXPECT_FALSE(LeagueHubTake(state, Packet(kA, 2, {10}, kAKeys), why));
  EXPECT_TRUE(LeagueHubTake(state, Packet(kA, 2, {10}, kAKeys, 2), why)) << why;
}

}  // namespace
