// The league's state and the checks every packet passes before it changes
// anything. State, not events: the state holds the latest scores packet of
// each BBS of the roster, so a lost packet is made good by the next, and a
// duplicate or a late one is refused without changing anything.
//   hub     takes members' scores packets; its roster and season come from
//           its configuration; its own table is a packet like any other
//           and the records its members' entries name, re-plays each
//           record against the league's levels (its own level files) and
//           keeps a verdict on every entry; the same game counts for the
//           entry that claimed it first
//   member  takes the hub's bundles whole: roster, season and every packet
//           in it, after checking each one and re-playing the record of
//           every place of the standings, or none of it. The roster must
//           list this BBS under its own key, and a key once taken for an
//           address stays pinned, listed or not: a hub cannot swap in a
//           key of its own to pass its packets off as a member's. Only the
//           sysop replaces a pin (LeagueStateTrust).
// Both keep the highest sequence taken from every BBS beside its key, and
// never let an older packet of a BBS replace a newer, even after the BBS
// left the roster and came back.
// A refusal comes with one line saying why. Pure: no I/O.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "league/judge.h"
#include "league/packet.h"

// No clock comes near: a sender always has room above what it sent.
constexpr uint64_t kLeagueSequenceMax = uint64_t{1} << 62;
// A clock past the year 9999 is wrong, and never becomes a sequence.
constexpr int64_t kLeagueClockMax = 253402300799;

struct LeaguePin {
  uint8_t key[kLeagueKeyBytes] = {};
  uint64_t sequence = 0;  // the highest taken under this key; 0: none yet
};

struct LeagueHeld {
  LeagueScores scores;
  std::vector<uint8_t> bytes;  // as its sender signed it
  LeagueVerdict verdict[kLeagueEntries] = {};  // the hub's on each entry
};

// Who claimed a game first this season: the entry whose record it was.
struct LeagueClaim {
  LeagueAddress by;
  Digest record;
};

// Records by their digest.
using LeagueRecordMap = std::map<Digest, std::vector<uint8_t>>;

struct LeagueState {
  std::string league;
  LeagueAddress self;
  uint8_t selfKey[kLeagueKeyBytes] = {};
  LeagueAddress hub;
  uint8_t hubKey[kLeagueKeyBytes] = {};
  uint32_t season = 0;                          // 0: no bundle yet (member)
  std::vector<LeagueRosterMember> roster;       // by address
  std::map<LeagueAddress, LeagueHeld> held;     // roster members only
  std::map<LeagueAddress, LeaguePin> pins;      // every BBS ever taken, kept between passes
  uint64_t bundleSequence = 0;                  // member: the last bundle taken
  std::vector<uint8_t> bundle;                  // member: its bytes
  int64_t seasonStart = 0;                      // games that ended before it do not count
  LeagueChampion champion;                      // the last season's
  LeagueLevels levels;                          // the league's: the hub's own, a member's from the bundle
  std::map<Digest, LeagueClaim> claims;         // hub: every game taken this season, by its identity
  LeagueRecordMap records;                      // member: the standings' records, from the bundle
};

// A refused entry, for the log: one line the first time it is refused.
struct LeagueRefusal {
  LeagueAddress from;
  int place = 0;  // in its BBS's table, from 1
  LeagueEntry entry;
  LeagueVerdict verdict = kLeagueVerdictNoRecord;
  std::string why;
};

// The state before any packet, for this BBS (self) in a league.
void LeagueStateStart(LeagueState& state, const std::string& league, const LeagueAddress& self,
                      const uint8_t selfKey[kLeagueKeyBytes], const LeagueAddress& hub,
                      const uint8_t hubKey[kLeagueKeyBytes]);
// The roster (sorted here by address) and season; held packets of another
// season or of a BBS no longer listed are dropped, and a new season's
// claims start afresh.
void LeagueStateSetRoster(LeagueState& state, uint32_t season, std::vector<LeagueRosterMember> roster);
const LeagueRosterMember* LeagueRosterFind(const LeagueState& state, const LeagueAddress& address);

// The sysop's word: address's key is key from now on, its sequences start
// afresh (a new key is a new sender).
void LeagueStateTrust(LeagueState& state, const LeagueAddress& address, const uint8_t key[kLeagueKeyBytes]);
// The sequence after last by now's clock: above last and never below the
// clock. False with why at the ceiling. A last above the ceiling was never
// taken by anybody and counts as none.
bool LeagueNextSequence(uint64_t last, int64_t now, uint64_t& next, std::string& why);
// This BBS's last sequence: kept (its own last packet, 0 when lost) or
// the higher one its hub's bundle showed it, signed by its own key.
uint64_t LeagueOwnLast(const LeagueState& state, uint64_t kept);

// Hub: a member's scores packet. True when it was taken (it replaced the
// sender's earlier one); false with why when it was refused. An entry just
// as one of the packet it replaces keeps that one's verdict; the others
// wait for LeagueHubJudge.
bool LeagueHubTake(LeagueState& state, const std::vector<uint8_t>& packet, std::string& why);
// Hub: its own packet, made here; replaces the one held.
void LeagueHubTakeOwn(LeagueState& state, const LeagueScores& scores, const std::vector<uint8_t>& packet);
// Hub: a member's records packet, checked as its scores packet is; its
// records into arrived by their digests. Only those that an entry names
// are ever kept.
bool LeagueHubTakeRecords(const LeagueState& state, const std::vector<uint8_t>& packet, LeagueRecordMap& arrived,
                          std::string& why);
// Hub: every entry still waiting for its record, judged when the record
// is in arrived or kept (kept gives a record the hub holds, or false):
// re-played, held to its entry, and taken only for the first entry that
// claims its game. Each newly refused entry goes into refused. The
// verdicts of the other entries stand, so nothing is re-played twice.
void LeagueHubJudge(LeagueState& state, const LeagueRecordMap& arrived,
                    bool (*kept)(const Digest& record, std::vector<uint8_t>& bytes, const void* context),
                    const void* context, std::vector<LeagueRefusal>& refused);
// Hub: every entry judged afresh (the league's levels changed: what was
// taken on the old ones is not on these), claims and all.
void LeagueHubRejudgeAll(LeagueState& state);
// A place of the league's standings: the fifteen best entries taken, of
// every BBS of the roster, in one fixed order (score, then the BBS's
// address, then the place in that BBS's own table), so every BBS holding
// the same packets and verdicts finds the same.
struct LeaguePlace {
  LeagueAddress from;
  int place = 0;  // in its BBS's own table, from 1
  const LeagueEntry* entry = nullptr;
  const LeagueRosterMember* member = nullptr;
};
std::vector<LeaguePlace> LeagueStandingsPlaces(const LeagueState& state);
// Their records' digests, place 1 first: what a bundle carries.
std::vector<Digest> LeagueStandingsRecords(const LeagueState& state);
// Member: the hub's bundle.
bool LeagueMemberTake(LeagueState& state, const std::vector<uint8_t>& packet, std::string& why);
// The bundle a hub sends: its roster, season, levels and every packet
// held with its verdicts, and records, the standings' (by their digests,
// LeagueStandingsRecords: the caller reads them).
LeagueBundle LeagueStateBundle(const LeagueState& state, const std::vector<std::vector<uint8_t>>& records);
// Hub: a bundle it signed itself, to take back its sequences after its
// state was lost (a member keeps the last one); false with why otherwise.
bool LeagueHubOwnBundle(const LeagueState& state, const std::vector<uint8_t>& packet, LeagueBundle& bundle,
                        std::string& why);
// Member: the state from the bundle it kept (checked when it came).
bool LeagueMemberRestore(LeagueState& state, const std::vector<uint8_t>& bundle);
// Hub: the packets of the last bundle it sent, those of its roster and
// season under the key the roster lists, with their verdicts; the season's
// start and the champion when it is the same season; the bundle's roster,
// season and levels, for telling whether they changed, into previous.
bool LeagueHubRestore(LeagueState& state, const std::vector<uint8_t>& bundle, LeagueBundle& previous);
