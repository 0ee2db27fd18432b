// Scores that are games: the hub's verdict on every entry, found by
// re-playing its record against the league's levels, and a member's own
// re-play of the standings before it takes a bundle. Each attack is a
// case: what it does, the verdict or refusal it meets, and that the rest
// stands.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "league/judge.h"
#include "league/merge.h"
#include "league/standings.h"
#include "tests/support/games.h"
#include "tests/support/league.h"
#include "tests/support/league_layout.h"

namespace {

// Builds game records, entries that name them by digest, and signed packets, and passes them
// through the hub and then a member. On the hub a packet is first taken into the state, then
// judged with the records at hand; the verdicts stay in state.held and decide what the standings
// show. The judged state makes a bundle, which a member accepts or refuses as a whole. Expected
// messages name the addresses as text: kHub is 77:1/1, kA is 77:1/2 and kB is 77:1/3.
const LeagueAddress kHub{77, 1, 1, 0}, kA{77, 1, 2, 0}, kB{77, 1, 3, 0};
// One key pair for each address, so a test can sign a packet with a key that does not belong to
// its sender.
const LeagueKeyPair kHubKeys = SeededKeys(1), kAKeys = SeededKeys(2), kBKeys = SeededKeys(3);

std::vector<LeagueRosterMember> Roster() {
  return {RosterMember(kHub, "Hub BBS", kHubKeys), RosterMember(kA, "Alpha BBS", kAKeys),
          RosterMember(kB, "Bravo BBS", kBKeys)};
}

// Its own address and the hub's are the same here, which makes this the hub's state. The levels
// are set directly, as the hub has no bundle to get them from. A start of 0 lies before the end of
// the games used here, so it refuses none of them.
LeagueState HubState(int64_t seasonStart = 0) {
  LeagueState state;
  LeagueStateStart(state, "SNAKE", kHub, kHubKeys.publicKey, kHub, kHubKeys.publicKey);
  LeagueStateSetRoster(state, 1, Roster());
  state.levels = GameLevels();
  state.seasonStart = seasonStart;
  return state;
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value; a failed read is
// reported and the record is returned as far as it was filled.
GameRecord Read(const std::vector<uint8_t>& bytes) {
  GameRecord r;
  std::string why;
  EXPECT_TRUE(RecordRead(bytes.data(), bytes.size(), r, why)) << why;
  return r;
}

std::vector<uint8_t> Write(const GameRecord& r) {
  std::vector<uint8_t> bytes;
  RecordWrite(r, bytes);
  return bytes;
}

// A game's record changed one way.
std::vector<uint8_t> Changed(const std::vector<uint8_t>& record, const std::function<void(GameRecord&)>& change) {
  // The change is encoded anew, so the result has a digest of its own. An entry made from the old
  // bytes does not name the changed record.
  GameRecord r = Read(record);
  change(r);
  return Write(r);
}

// Puts the entries in the order given, so index 0 becomes place 1, and signs with the keys passed
// in, whoever the sender is. The season is 1, the one the hub's state is in. The list has to fit
// in the packet's entry array, as the loop does not check it.
std::vector<uint8_t> Scores(const LeagueAddress& from, uint64_t sequence, const std::vector<LeagueEntry>& entries,
                            const LeagueKeyPair& keys) {
  LeagueScores s;
  s.season = 1;
  s.sender = from;
  s.sequence = sequence;
  s.created = 1700000000;
  for (const LeagueEntry& e : entries) s.entry[s.count++] = e;
  return LeagueScoresEncode("SNAKE", s, keys);
}

Digest DigestOfBytes(const std::vector<uint8_t>& bytes) {
  Digest d;
  DigestOf(bytes.data(), bytes.size(), d);
  return d;
}

// Keyed by digest, the way an entry names its record, so the order of the list does not matter and
// the same record given twice is held once.
LeagueRecordMap RecordsOf(const std::vector<std::vector<uint8_t>>& records) {
  LeagueRecordMap map;
  for (const std::vector<uint8_t>& r : records) map[DigestOfBytes(r)] = r;
  return map;
}

std::string Standings(const LeagueState& state) {
  LeagueStandings s;
  LeagueStandingsCompute(state, s);
  return LeagueStandingsText(s);
}

// Three games with different scores: 900, 800 and 100 put Ann first, Bea second and Abe third when
// all are taken.
const std::vector<uint8_t> kAnn = GameRecordBytes("Ann", 900), kAbe = GameRecordBytes("Abe", 100),
                           kBea = GameRecordBytes("Bea", 800);

// ---- the hub's verdicts ------------------------------------------------------

// A's packet holds Abe's honest game in place 1 and the case's entry in
// place 2, with the records the case sends along; the hub judges it.
TEST(LeagueGames, EveryAttackOnTheHubMeetsItsVerdictAndTheRestCounts) {
  const LeagueEntry ann = GameEntry(kAnn);
  // Changes a copy of Ann's entry after its digest was set, so the entry goes on naming her
  // unchanged record while its score, name or end time says something else.
  auto with = [&](const std::function<void(LeagueEntry&)> change) {
    LeagueEntry e = ann;
    change(e);
    return e;
  };
  // One flipped bit in the digest of the second level is enough; index 1 is the "level 2" of the
  // expected message.
  const std::vector<uint8_t> otherLevels = Changed(kAnn, [](GameRecord& r) { r.levels[1].digest.bytes[0] ^= 1; });
  // The bonus and the total are worked out again from the shorter time, so the sums agree and the
  // time itself is what fails. Two steps at 100 ms take 200 ms, which is 20 hundredths, and the
  // record claims 10.
  const std::vector<uint8_t> tooFast = Changed(kAnn, [](GameRecord& r) {
    r.levels[0].elapsed = 10;
    r.levels[0].bonus = RulesBonus(10);
    r.total = r.levels[0].points + r.levels[0].bonus;
  });
  // Raises the level's points and the total by the same 5, so the record agrees with itself and
  // only the re-play, which gives 5 points against the recorded 10, shows the difference.
  const std::vector<uint8_t> morePoints = Changed(kAnn, [](GameRecord& r) {
    r.levels[0].points += 5;
    r.total += 5;
  });
  // The entry names these bytes by their true digest, so they are found as its record and then
  // fail to read as one.
  const std::vector<uint8_t> junk = {'T', 'Z', 'R', 0x1A, 9};
  struct Case {
    const char* label;
    LeagueEntry entry;                        // place 2
    std::vector<std::vector<uint8_t>> sent;   // with the packet
    LeagueVerdict verdict;
    const char* why;
  } cases[] = {
      {"an honest game", ann, {kAnn}, kLeagueVerdictTaken, ""},
      {"its record not sent yet", ann, {}, kLeagueVerdictAwaited, ""},
      {"no record: edited by hand, or older than records", LeagueEntry{900, Text30("Ann"), {}, 0}, {},
       kLeagueVerdictNoRecord, ""},
      {"an entry whose record reaches another score", with([](LeagueEntry& e) { e.score = 950; }), {kAnn},
       kLeagueVerdictOtherScore, "its record re-plays to 900 by Ann"},
      {"a score edited in the table after the game", with([](LeagueEntry& e) { e.score = 90000; }), {kAnn},
       kLeagueVerdictOtherScore, "its record re-plays to 900 by Ann"},
      {"a record carried for one entry and used for another",
       with([](LeagueEntry& e) {
         // Abe's honest record, with this same name and score, is also sent for place 1. It does
         // not help, because the entry is judged by the record it names, which is Ann's.
         e.score = 100;
         e.name = Text30("Abe");
       }),
       {kAnn}, kLeagueVerdictOtherScore, "its record re-plays to 900 by Ann"},
      {"a record for other levels", GameEntry(otherLevels), {otherLevels}, kLeagueVerdictOtherLevels,
       "level 2: Tazvik.2 differs from the level played"},
      {"a record with an elapsed time below the minimum", GameEntry(tooFast), {tooFast}, kLeagueVerdictTooFast,
       "level 1: the elapsed time 10 hundredths is below the 20 that 2 steps at 100 ms take"},
      {"points the moves do not give", GameEntry(morePoints), {morePoints}, kLeagueVerdictDeparts,
       "level 1: the points differ: recorded 10, re-played 5"},
      {"another end time than its record's", with([](LeagueEntry& e) { e.ended += 1; }), {kAnn},
       kLeagueVerdictOtherEnd, "is not its record's"},
      {"no record at all", LeagueEntry{900, Text30("Ann"), DigestOfBytes(junk), kGameEnd},
       {junk}, kLeagueVerdictMalformed, "not a record: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LeagueState state = HubState();
    std::string why;
    // Taking succeeds in each case, even with a bad entry in place 2: the entries are judged one
    // by one in the next step and do not make the hub refuse the packet.
    ASSERT_TRUE(LeagueHubTake(state, Scores(kA, 5, {GameEntry(kAbe), c.entry}, kAKeys), why)) << why;
    LeagueRecordMap sent = RecordsOf(c.sent);
    sent[GameEntry(kAbe).record] = kAbe;
    std::vector<LeagueRefusal> refused;
    // With no function given to fetch kept records, the judge has just the records in sent, so an
    // entry whose record is not there stays awaited.
    LeagueHubJudge(state, sent, nullptr, nullptr, refused);
    const LeagueHeld& held = state.held.at(kA);
    EXPECT_EQ(held.verdict[0], kLeagueVerdictTaken) << "the rest of the packet counts";
    EXPECT_EQ(held.verdict[1], c.verdict);
    // Relies on the order of the enum: taken, awaited and no record come before
    // kLeagueVerdictOtherScore, and the refusals start there. A new verdict has to be added on the
    // right side of it.
    const bool isRefusal = c.verdict >= kLeagueVerdictOtherScore;
    EXPECT_EQ(refused.size(), isRefusal ? 1u : 0u);
    if (isRefusal && refused.size() == 1) {
      EXPECT_EQ(refused[0].from, kA);
      // Places count from 1 and the verdict array from 0, so verdict[1] above is place 2 here.
      EXPECT_EQ(refused[0].place, 2);
      EXPECT_EQ(refused[0].verdict, c.verdict);
      EXPECT_NE(refused[0].why.find(c.why), std::string::npos) << refused[0].why;
    }
    const std::string standings = Standings(state);
    EXPECT_NE(standings.find("100  Abe"), std::string::npos) << standings;
    // Ann's name must be in the standings exactly when her entry was taken. An entry that is
    // awaited or has no record is not refused, yet it does not count either.
    EXPECT_EQ(standings.find("Ann") != std::string::npos, c.verdict == kLeagueVerdictTaken) << standings;
  }
}

// A game from before the season began counts in no season after it.
TEST(LeagueGames, AGameFromBeforeTheSeasonsStartIsRefused) {
  // The limit includes the start itself: a game that ended at 4102444800 counts in a season begun
  // at that second and is refused in one begun a second later.
  struct Case {
    const char* label;
    int64_t start;
    LeagueVerdict verdict;
  } cases[] = {
      {"the season began after the game", kGameEnd + 1, kLeagueVerdictBeforeSeason},
      {"the season began as the game ended", kGameEnd, kLeagueVerdictTaken},
      {"the season began before", kGameEnd - 1, kLeagueVerdictTaken},
  };
  for (const Case& c : cases) {
    LeagueState state = HubState(c.start);
    std::string why;
    ASSERT_TRUE(LeagueHubTake(state, Scores(kA, 5, {GameEntry(kAnn)}, kAKeys), why)) << why;
    std::vector<LeagueRefusal> refused;
    LeagueHubJudge(state, RecordsOf({kAnn}), nullptr, nullptr, refused);
    EXPECT_EQ(state.held.at(kA).verdict[0], c.verdict) << c.label;
    EXPECT_EQ(Standings(state).find("900  Ann") != std::string::npos, c.verdict == kLeagueVerdictTaken) << c.label;
    if (c.verdict == kLeagueVerdictBeforeSeason) {
      ASSERT_EQ(refused.size(), 1u) << c.label;
      EXPECT_NE(refused[0].why.find("before the season began at " + std::to_string(c.start)), std::string::npos)
          << refused[0].why;
    }
  }
}

// The same levels played with the same moves are one game, whoever claims
// it: it counts for the entry taken with it first, in either order, and
// stays that entry's though the entry leaves its table. Within a packet
// a record stands for one entry.
TEST(LeagueGames, TheSameGameCountsOnceForItsFirstClaim) {
  // Only the name differs, but that gives the record another digest, so the hub cannot recognise
  // the copy by comparing digests; it has to compare the game played.
  const std::vector<uint8_t> annAsBea = Changed(kAnn, [](GameRecord& r) { r.name = Text30("Bea"); });
  struct Case {
    const char* label;
    std::vector<std::pair<LeagueAddress, std::vector<LeagueEntry>>> packets;  // in the order taken, each judged
    LeagueAddress loser;
    int place;
    const char* why;
  } cases[] = {
      {"Bravo copies Alpha's game", {{kA, {GameEntry(kAnn)}}, {kB, {GameEntry(kAnn)}}}, kB, 1,
       "the same game as one 77:1/2 claimed first"},
      {"Alpha copies Bravo's", {{kB, {GameEntry(kAnn)}}, {kA, {GameEntry(kAnn)}}}, kA, 1,
       "the same game as one 77:1/3 claimed first"},
      {"the same moves under another name", {{kA, {GameEntry(kAnn)}}, {kB, {GameEntry(annAsBea)}}}, kB, 1,
       "the same game as one 77:1/2 claimed first"},
      {"after the first claim left its table", {{kA, {GameEntry(kAnn)}}, {kA, {GameEntry(kAbe)}}, {kB, {GameEntry(kAnn)}}},
       kB, 1, "the same game as one 77:1/2 claimed first"},
      {"one record for two entries", {{kA, {GameEntry(kAnn), GameEntry(kAnn)}}}, kA, 2,
       "the same record as place 1's"},
      {"the same moves twice in one table", {{kA, {GameEntry(kAnn), GameEntry(annAsBea)}}}, kA, 2,
       "the same game as one 77:1/2 claimed first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LeagueState state = HubState();
    std::map<LeagueAddress, uint64_t> sequence;
    std::vector<LeagueRefusal> refused;
    for (const auto& [from, entries] : c.packets) {
      std::string why;
      // Counts from 1 for each sender, so Alpha's two packets in one case carry 1 and 2, and the
      // second can replace the first.
      ASSERT_TRUE(LeagueHubTake(state, Scores(from, ++sequence[from], entries, from == kA ? kAKeys : kBKeys), why))
          << why;
      // Judged after each packet and not once at the end, because the order of judging settles
      // whose claim is first.
      LeagueHubJudge(state, RecordsOf({kAnn, kAbe, annAsBea}), nullptr, nullptr, refused);
    }
    // The game is in the standings once at most.
    const std::string standings = Standings(state);
    // The first and last occurrence agree when there is one, and also when there is none, as both
    // are then npos. The second happens when Alpha's table no longer holds Ann and Bravo's copy is
    // refused.
    EXPECT_EQ(standings.find("900  "), standings.rfind("900  ")) << standings;
    EXPECT_EQ(refused.size(), 1u);
    if (refused.size() != 1) continue;
    EXPECT_EQ(refused[0].from, c.loser);
    EXPECT_EQ(refused[0].place, c.place);
    EXPECT_EQ(refused[0].verdict, kLeagueVerdictClaimed);
    EXPECT_EQ(refused[0].why, c.why);
  }
}

// A pass with nothing new re-plays nothing, and an entry refused once is
// not refused (nor logged) again: the verdicts stand, and a new packet
// with the same entries keeps them without its records.
TEST(LeagueGames, VerdictsStandSoNothingIsReplayedTwice) {
  LeagueState state = HubState();
  // Names Ann's true record with a score of 950, so it is refused for its score while her real
  // entry beside it is taken.
  const LeagueEntry other = [] {
    LeagueEntry e = GameEntry(kAnn);
    e.score = 950;
    return e;
  }();
  std::string why;
  ASSERT_TRUE(LeagueHubTake(state, Scores(kA, 5, {GameEntry(kAnn), other, GameEntry(kAbe)}, kAKeys), why)) << why;
  std::vector<LeagueRefusal> refused;
  LeagueHubJudge(state, RecordsOf({kAnn}), nullptr, nullptr, refused);
  ASSERT_EQ(refused.size(), 1u);
  // A copy of what the hub holds after the first pass, in which places 1 to 3 are taken, refused
  // and still waiting.
  const LeagueHeld judged = state.held.at(kA);
  EXPECT_EQ(judged.verdict[2], kLeagueVerdictAwaited) << "Abe's record has not come";

  refused.clear();
  // No records and no way to fetch any: a verdict that depended on another re-play could not be
  // reached in this pass.
  LeagueHubJudge(state, {}, nullptr, nullptr, refused);
  EXPECT_TRUE(refused.empty()) << "refused once, logged once";
  // The next packet, its entries as before and one more: no record is
  // given, yet what was judged stays; the kept record is asked for only
  // for what still waits.
  ASSERT_TRUE(LeagueHubTake(state, Scores(kA, 6, {GameEntry(kBea), GameEntry(kAnn), other, GameEntry(kAbe)}, kAKeys),
                            why))
      << why;
  std::vector<Digest> asked;
  // The callback below captures nothing and gets its context as a pointer to const, so the list is
  // reached through a pointer inside this struct, which can still be used to add to it.
  struct Asked {
    std::vector<Digest>* asked;
  } context{&asked};
  LeagueHubJudge(
      state, {},
      [](const Digest& record, std::vector<uint8_t>& bytes, const void* c) {
        static_cast<const Asked*>(c)->asked->push_back(record);
        // Abe's record is handed over as one the hub has kept. For Bea's the callback returns
        // false, which leaves her entry waiting.
        if (record == GameEntry(kAbe).record) bytes = kAbe;
        return record == GameEntry(kAbe).record;
      },
      &context, refused);
  EXPECT_TRUE(refused.empty());
  // Bea's entry was put in front, so the earlier ones moved down a place. The verdicts have to
  // follow the entries: Ann's goes from index 0 to 1, the refused one from 1 to 2 and Abe's from 2
  // to 3.
  const LeagueHeld& next = state.held.at(kA);
  EXPECT_EQ(next.verdict[0], kLeagueVerdictAwaited);
  EXPECT_EQ(next.verdict[1], kLeagueVerdictTaken);
  EXPECT_EQ(next.verdict[2], kLeagueVerdictOtherScore);
  EXPECT_EQ(next.verdict[3], kLeagueVerdictTaken) << "from the record the hub keeps";
  ASSERT_EQ(asked.size(), 2u) << "only Bea's and Abe's, still waiting";
  EXPECT_TRUE(asked[0] == GameEntry(kBea).record);
  EXPECT_TRUE(asked[1] == GameEntry(kAbe).record);
}

// A packet of format version 1 is refused with a line naming its version.
TEST(LeagueGames, AVersionOnePacketIsRefusedNamingItsVersion) {
  std::string why;
  LeagueState state = HubState();
  std::vector<uint8_t> v1 = Scores(kA, 5, {GameEntry(kAnn)}, kAKeys);
  // Changed after signing, so the signature no longer fits, and the packet is neither a records
  // packet nor a bundle. That all three readers still answer with the version shows that they
  // check it before the rest.
  v1[kPacketVersionAt] = 1;
  EXPECT_FALSE(LeagueHubTake(state, v1, why));
  EXPECT_EQ(why, "format version 1, this program reads version 2");
  LeagueRecordMap arrived;
  EXPECT_FALSE(LeagueHubTakeRecords(state, v1, arrived, why));
  EXPECT_EQ(why, "format version 1, this program reads version 2");
  LeagueState member;
  LeagueStateStart(member, "SNAKE", kA, kAKeys.publicKey, kHub, kHubKeys.publicKey);
  EXPECT_FALSE(LeagueMemberTake(member, v1, why));
  EXPECT_EQ(why, "format version 1, this program reads version 2");
}

// The records packet: from a member of the roster, signed by it, of the
// season; its records kept by their digests, of whatever they are.
TEST(LeagueGames, RecordsComeOnlyFromTheRosterUnderItsKeys) {
  // Takes the sender and the keys separately, so a packet can claim one address and be signed with
  // the key of another.
  auto records = [](const LeagueAddress& from, const LeagueKeyPair& keys, uint32_t season) {
    LeagueRecords r;
    r.season = season;
    r.sender = from;
    r.records = {kAnn, kAbe};
    return LeagueRecordsEncode("SNAKE", r, keys);
  };
  struct Case {
    const char* label;
    std::vector<uint8_t> packet;
    const char* why;  // nullptr: taken
  } cases[] = {
      {"Alpha's", records(kA, kAKeys, 1), nullptr},
      {"signed by Bravo as Alpha", records(kA, kBKeys, 1), "records from 77:1/2, but not signed with 77:1/2's key"},
      {"a stranger's", records(LeagueAddress{77, 1, 9, 0}, kBKeys, 1), "which is not in the roster"},
      {"as from the hub", records(kHub, kHubKeys, 1), "records that claim to come from this hub"},
      {"of another season", records(kA, kAKeys, 2), "for season 2, the league is in season 1"},
  };
  for (const Case& c : cases) {
    LeagueRecordMap arrived;
    std::string why;
    // The state is a temporary, so nothing the call might do to it is kept; what was taken comes
    // back through arrived, which must stay empty after a refusal.
    EXPECT_EQ(LeagueHubTakeRecords(HubState(), c.packet, arrived, why), c.why == nullptr) << c.label << ": " << why;
    if (c.why) {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
      EXPECT_TRUE(arrived.empty()) << c.label;
    } else {
      EXPECT_EQ(arrived, RecordsOf({kAnn, kAbe})) << c.label;
    }
  }
}

// ---- a member's re-play -------------------------------------------------------

LeagueState MemberState() {
  // Its own address is Alpha's and differs from the hub's, which makes this a member. No roster or
  // levels are set, as they come with the first bundle it takes.
  LeagueState state;
  LeagueStateStart(state, "SNAKE", kA, kAKeys.publicKey, kHub, kHubKeys.publicKey);
  return state;
}

// The bundle an honest hub makes of Alpha's Ann and Abe and Bravo's Bea.
struct Honest {
  LeagueState hub = HubState();
  LeagueBundle bundle;
  // The default sequence is 10; a test that sends a second bundle passes 11, so that it counts as
  // newer than the first.
  Honest(uint64_t sequence = 10) {
    std::string why;
    EXPECT_TRUE(LeagueHubTake(hub, Scores(kA, 5, {GameEntry(kAnn), GameEntry(kAbe)}, kAKeys), why)) << why;
    EXPECT_TRUE(LeagueHubTake(hub, Scores(kB, 5, {GameEntry(kBea)}, kBKeys), why)) << why;
    std::vector<LeagueRefusal> refused;
    // Has to run before the bundle is made, because the standings, and so the records that go with
    // them, come from the verdicts set here.
    LeagueHubJudge(hub, RecordsOf({kAnn, kAbe, kBea}), nullptr, nullptr, refused);
    std::vector<std::vector<uint8_t>> records;
    const LeagueRecordMap all = RecordsOf({kAnn, kAbe, kBea});
    // Adds the records in the order the standings ask for them, which puts Ann's at index 0. A
    // digest that is not among the three games makes at() throw.
    for (const Digest& d : LeagueStandingsRecords(hub)) records.push_back(all.at(d));
    bundle = LeagueStateBundle(hub, records);
    bundle.sequence = sequence;
  }
  // Encodes and signs at the time of the call, so changes a test makes to the bundle beforehand
  // are covered by the hub's true signature.
  std::vector<uint8_t> Bytes() const { return LeagueBundleEncode("SNAKE", bundle, kHubKeys); }
};

// Finds the packet by decoding its sender, so the tests do not depend on the order in the bundle.
// The index serves for verdicts too, as verdicts[i] belongs to packets[i]. If none matches, the
// test is marked as failed and 0 is returned.
size_t PacketOf(const LeagueBundle& b, const LeagueAddress& from) {
  for (size_t i = 0; i < b.packets.size(); i++) {
    LeagueScores s;
    std::string why;
    if (LeagueScoresDecode(b.packets[i].data(), b.packets[i].size(), s, why) && s.sender == from) return i;
  }
  ADD_FAILURE() << "no packet of " << LeagueAddressText(from);
  return 0;
}

TEST(LeagueGames, AMemberTakesAnHonestBundleAndShowsWhatTheHubShows) {
  const Honest honest;
  LeagueState member = MemberState();
  std::string why;
  ASSERT_TRUE(LeagueMemberTake(member, honest.Bytes(), why)) << why;
  EXPECT_EQ(Standings(member), Standings(honest.hub));
  EXPECT_NE(Standings(member).find(" 1.        900  Ann"), std::string::npos) << Standings(member);
  EXPECT_EQ(member.records.size(), 3u);
  EXPECT_TRUE(LeagueLevelsSame(member.levels, GameLevels()));
}

// Every way a hub can pass off what its members' games do not hold is
// refused whole, and the member stays as it was.
TEST(LeagueGames, AMemberRefusesABundleWhoseStandingsDoNotReplay) {
  const Honest base;
  // Found in base but used on the fresh bundles made in with, which are built from the same
  // packets in the same way.
  const size_t a = PacketOf(base.bundle, kA), b = PacketOf(base.bundle, kB);
  auto with = [&](const std::function<void(LeagueBundle&)>& change) {
    // Newer than the 10 the member already has and signed with the hub's own key, so the bundle
    // cannot be turned down for its age or its signature, only for what was changed in it.
    Honest h(11);
    change(h.bundle);
    return LeagueBundleEncode("SNAKE", h.bundle, kHubKeys);
  };
  // Bravo's packet naming Alpha's game, as a hub would take a copy.
  LeagueState copied = HubState();
  std::string why;
  ASSERT_TRUE(LeagueHubTake(copied, Scores(kB, 6, {GameEntry(kAnn)}, kBKeys), why));
  // The packet as Bravo signed it. The hub holds it without a judgement, since taking a packet
  // does not look at the game behind an entry.
  const std::vector<uint8_t> bravoCopy = copied.held.at(kB).bytes;
  const LeagueEntry annRaised = [] {
    LeagueEntry e = GameEntry(kAnn);
    e.score = 90000;
    return e;
  }();
  // Alpha itself signs the raised score, so the packet's signature is good and the difference
  // shows only when the record re-plays to 900.
  const std::vector<uint8_t> alphaRaised = Scores(kA, 6, {annRaised, GameEntry(kAbe)}, kAKeys);
  struct Case {
    const char* label;
    std::vector<uint8_t> bundle;
    const char* why;
  } cases[] = {
      {"a standings' record altered by the hub",
       with([](LeagueBundle& x) { x.records[0][x.records[0].size() - 1] ^= 1; }), "(Ann 900 of 77:1/2) comes without its record"},
      {"a game from before the season's start", with([](LeagueBundle& x) { x.seasonStart = kGameEnd + 1; }),
       "does not hold: the game ended at 4102444800, before the season began at 4102444801"},
      {"an entry taken that re-plays to another score",
       with([&](LeagueBundle& x) {
         x.packets[a] = alphaRaised;
         // Replaced along with the packet, one verdict for each of its two entries, so that the
         // number of verdicts is right and the check of the score is reached.
         x.verdicts[a] = {kLeagueVerdictTaken, kLeagueVerdictTaken};
       }),
       "place 1 (Ann 90000 of 77:1/2) does not hold: its record re-plays to 900 by Ann"},
      {"a copied game taken twice",
       with([&](LeagueBundle& x) {
         x.packets[b] = bravoCopy;
         x.verdicts[b] = {kLeagueVerdictTaken};
       }),
       "is the same game as place 1"},
      {"a record no place names", with([](LeagueBundle& x) { x.records.push_back(kAnn); }), "carrying record 4 twice"},
      {"a record of no place", with([](LeagueBundle& x) { x.records.push_back(GameRecordBytes("Cy", 50)); }),
       "carrying 4 records for 3 places"},
      {"a place without its record", with([](LeagueBundle& x) { x.records.pop_back(); }), "comes without its record"},
      {"verdicts short of the entries", with([&](LeagueBundle& x) { x.verdicts[a].pop_back(); }),
       "verdicts on 77:1/2's packet are 1 for 2 entries"},
      {"taken, of an entry with no record",
       with([&](LeagueBundle& x) {
         x.packets[b] = Scores(kB, 6, {LeagueEntry{5000, Text30("Hal"), {}, 0}}, kBKeys);
         x.verdicts[b] = {kLeagueVerdictTaken};
       }),
       "say taken of place 1, which names no record"},
      {"other levels than the games'", with([](LeagueBundle& x) { x.levels[1].push_back('#'); }),
       "does not hold: level 2: Tazvik.2 differs from the level played"},
      {"a level no game could play", with([](LeagueBundle& x) { x.levels[0] = {'#'}; }),
       "levels are refused: Tazvik.1 of the league's levels is no level a game could play"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LeagueState member = MemberState();
    // The member first takes the honest bundle, so there is a sequence and a table that a refused
    // bundle could damage.
    ASSERT_TRUE(LeagueMemberTake(member, base.Bytes(), why)) << why;
    const std::string before = Standings(member);
    EXPECT_FALSE(LeagueMemberTake(member, c.bundle, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    // Still 10 after a refused bundle numbered 11.
    EXPECT_EQ(member.bundleSequence, 10u);
    EXPECT_EQ(Standings(member), before);
  }
}

// A season begins once: a later bundle of the same season that moves its
// start is refused; a new season brings a start of its own.
TEST(LeagueGames, ASeasonsStartNeverMoves) {
  Honest first;
  // Set by hand before the bundle is signed. The starts used in this test are far below the end of
  // the games, so none of them refuses a game for its age.
  first.bundle.seasonStart = 1000;
  LeagueState member = MemberState();
  std::string why;
  ASSERT_TRUE(LeagueMemberTake(member, first.Bytes(), why)) << why;
  struct Case {
    const char* label;
    uint32_t season;
    int64_t start;
    bool taken;
  } cases[] = {
      {"the same start", 1, 1000, true},
      {"a later start", 1, 2000, false},
      {"an earlier start", 1, 500, false},
      {"a new season's start", 2, 3000, true},
  };
  for (const Case& c : cases) {
    // Each case works on its own copy, so a bundle taken in one case does not change the season or
    // sequence the next one starts from.
    LeagueState m = member;
    Honest next(11);
    next.bundle.season = c.season;
    next.bundle.seasonStart = c.start;
    // A new season's bundle holds its own packets.
    if (c.season != 1) next.bundle.packets.clear(), next.bundle.verdicts.clear(), next.bundle.records.clear();
    EXPECT_EQ(LeagueMemberTake(m, next.Bytes(), why), c.taken) << c.label << ": " << why;
    if (!c.taken) {
      EXPECT_NE(why.find("a bundle that moves the start of season 1 from 1000"), std::string::npos) << why;
    }
  }
}

}  // namespace
