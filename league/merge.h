// The league's state and the checks every packet passes before it changes
// anything. State, not events: the state holds the latest scores packet of
// each BBS of the roster, so a lost packet is made good by the next, and a
// duplicate or a late one is refused without changing anything.
//   hub     takes members' scores packets; its roster and season come from
//           its configuration; its own table is a packet like any other
//   member  takes the hub's bundles whole: roster, season and every packet
//           in it, after checking each one, or none of it. The roster must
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
};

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
};

// The state before any packet, for this BBS (self) in a league.
void LeagueStateStart(LeagueState& state, const std::string& league, const LeagueAddress& self,
                      const uint8_t selfKey[kLeagueKeyBytes], const LeagueAddress& hub,
                      const uint8_t hubKey[kLeagueKeyBytes]);
// The roster (sorted here by address) and season; held packets of another
// season or of a BBS no longer listed are dropped.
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
// sender's earlier one); false with why when it was refused.
bool LeagueHubTake(LeagueState& state, const std::vector<uint8_t>& packet, std::string& why);
// Hub: its own packet, made here; replaces the one held.
void LeagueHubTakeOwn(LeagueState& state, const LeagueScores& scores, const std::vector<uint8_t>& packet);
// Member: the hub's bundle.
bool LeagueMemberTake(LeagueState& state, const std::vector<uint8_t>& packet, std::string& why);
// The bundle a hub sends: its roster, season and every packet held.
LeagueBundle LeagueStateBundle(const LeagueState& state);
// Hub: a bundle it signed itself, to take back its sequences after its
// state was lost (a member keeps the last one); false with why otherwise.
bool LeagueHubOwnBundle(const LeagueState& state, const std::vector<uint8_t>& packet, LeagueBundle& bundle,
                        std::string& why);
// Member: the state from the bundle it kept (checked when it came).
bool LeagueMemberRestore(LeagueState& state, const std::vector<uint8_t>& bundle);
// Hub: the packets of the last bundle it sent, those of its roster and
// season under the key the roster lists; the bundle's roster and season,
// for telling whether they changed, into previous.
bool LeagueHubRestore(LeagueState& state, const std::vector<uint8_t>& bundle, LeagueBundle& previous);
