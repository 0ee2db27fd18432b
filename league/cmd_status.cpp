// status: this BBS's sequences and what holds them up, the last bundle,
// every member as last heard from with what came of its entries (and an
// earlier format version it still sends), this door's levels against the
// league's, and the standings.
#include <algorithm>
#include <cstdio>

#include "league/commands.h"
#include "league/judge.h"
#include "league/kept.h"
#include "league/standings.h"
#include "league/terminal.h"
#include "sys/datetext.h"
#include "sys/os.h"

// Turns the league state kept on this BBS into a report for the sysop. LeagueCommandStatus loads
// configuration, key and kept state in that order, then prints the sequences, the members, the
// levels and the standings, all from that one loaded state. The static helpers make the text of
// single parts: a time, a warning about a clock, the tally of a member's entries. A failure while
// loading ends the command before the report starts.
static std::string UtcText(int64_t seconds) {
  char text[kOsUtcTextSize];
  OsUtcText(seconds, text);
  return text;
}

// A sequence is never below its sender's clock: one well ahead of this
// clock came from a clock that ran ahead, and the sender can only go on
// above it.
static std::string AheadOfClock(uint64_t sequence, int64_t created, int64_t now) {
  // A day of slack keeps small clock differences quiet. With now at 1000000 the limit is 1086400:
  // that sequence passes, 1086401 is marked. A clock below zero counts as 0 in the sequence test,
  // so the cast to unsigned cannot wrap into a huge limit.
  const int64_t day = 86400;
  if (sequence <= static_cast<uint64_t>(std::max<int64_t>(now, 0) + day) && created <= now + day) return "";
  return " (ahead of this clock: it came from a clock that ran ahead)";
}

// This BBS's sequences, and what keeps them from going on when anything
// does: the ceiling, or a hub (or its bundles) ahead of this BBS's state.
static void PrintSequences(const LeagueConfig& config, const LeagueKept& kept) {
  const LeagueState& state = kept.state;
  const int64_t now = OsUnixTime();
  // Without a packet of its own this BBS stands at 0, and what the state holds can still put last
  // above it.
  const uint64_t mine = kept.haveOwn ? kept.own.sequence : 0;
  const uint64_t last = LeagueOwnLast(state, mine);
  uint64_t next = 0;
  std::string why;
  // A sequence above the maximum gets its own note instead of the clock's. Otherwise 0 goes in as
  // the creation time, which leaves the judgement to the sequence.
  std::printf("this BBS's packet: sequence %llu%s\n", static_cast<unsigned long long>(mine),
              mine > kLeagueSequenceMax ? " (above the highest a packet may carry: no BBS takes it; the next goes "
                                          "by the clock)"
                                        : AheadOfClock(mine, 0, now).c_str());
  // Asked only to learn whether a next sequence exists; the number itself is not printed.
  if (!LeagueNextSequence(last, now, next, why)) {
    std::printf("  no packet can follow: %s; a new key (every member then runs tazvik-league trust) starts afresh\n",
                why.c_str());
  } else if (last > mine) {
    // The time is added only when the held packet carries exactly the sequence named; otherwise
    // the number has another source and that packet's time would mislead.
    auto held = state.held.find(config.address);
    std::string from = held != state.held.end() && held->second.scores.sequence == last
                           ? " from " + UtcText(held->second.scores.created)
                           : "";
    std::printf("  the %s holds sequence %llu%s, ahead of this BBS's: the next packet goes on above it\n",
                config.isHub ? "last bundle" : "hub", static_cast<unsigned long long>(last), from.c_str());
  }
  LeagueBundle b;
  std::string ignored;
  // Bytes that do not decode take the same way as no bundle at all, and the decoder's reason is
  // dropped. A member then prints nothing about bundles.
  if (kept.haveBundle && LeagueBundleDecode(kept.bundleBytes.data(), kept.bundleBytes.size(), b, ignored)) {
    std::printf("%s bundle: sequence %llu, made %s\n", config.isHub ? "last" : "hub's last",
                static_cast<unsigned long long>(b.sequence), UtcText(b.created).c_str());
    if (b.created > now + 86400) {
      std::printf("  made ahead of this BBS's clock: %s\n",
                  config.isHub ? "the next bundles still go on above it"
                               : "if the hub's league-state is lost, its sysop gives it this BBS's "
                                 "league-state/bundle.tzl with tazvik-league resume");
    }
  } else if (config.isHub) {
    std::printf("no bundle sent yet: if this hub sent bundles before and its league-state was lost, the members\n"
                "  refuse the new ones until it takes its last back from one of them: tazvik-league resume FILE\n"
                "  (that member's league-state/bundle.tzl)\n");
  }
}

// What the hub made of a BBS's entries: "5 taken, 2 without a record (edited
// by hand, or older than records), 1 waiting for its record, 1 refused (a
// record for other levels)".
static std::string Entries(const LeagueHeld& held) {
  // Indexed by verdict, so every verdict held must be below kLeagueVerdicts; slots past
  // scores.count are not looked at.
  int count[kLeagueVerdicts] = {};
  for (int i = 0; i < held.scores.count; i++) count[held.verdict[i]]++;
  std::string out = std::to_string(count[kLeagueVerdictTaken]) + " taken";
  if (count[kLeagueVerdictNoRecord]) {
    out += ", " + std::to_string(count[kLeagueVerdictNoRecord]) + " without a record (edited by hand, or older than records)";
  }
  if (count[kLeagueVerdictAwaited]) out += ", " + std::to_string(count[kLeagueVerdictAwaited]) + " waiting for its record";
  int refused = 0;
  std::string why;
  // Counts on the order of the enum: every verdict from kLeagueVerdictOtherScore up is a refusal,
  // and a new one that is not must stand before it. Counts of 2 and 1 there give "3 refused (2
  // ..., 1 ...)", with zero counts left out.
  for (int v = kLeagueVerdictOtherScore; v < kLeagueVerdicts; v++) {
    if (count[v] == 0) continue;
    refused += count[v];
    why += (why.empty() ? "" : ", ") + std::to_string(count[v]) + " " + LeagueVerdictText(static_cast<LeagueVerdict>(v));
  }
  if (refused) out += ", " + std::to_string(refused) + " refused (" + why + ")";
  return out;
}

int LeagueCommandStatus(const std::string& configPath) {
  LeagueConfig config;
  LeagueKeyPair key;
  if (!LeagueCommandConfig(configPath, config) || !LeagueCommandKey(config, key)) return 1;
  LeagueKept kept;
  std::string fault;
  if (!LeagueKeptLoad(config, key, kept, fault)) {
    std::fprintf(stderr, "tazvik-league: %s\n", fault.c_str());
    return 1;
  }
  const LeagueState& state = kept.state;
  // Season 0 stands for no bundle yet. The strings built inside the call live until the whole
  // statement ends, so their c_str() pointers hold while printf reads them.
  std::printf("league %s, %s, this BBS %s (%s)\n", config.id.c_str(),
              state.season ? ("season " + std::to_string(state.season)).c_str() : "no bundle from the hub yet",
              LeagueAddressText(config.address).c_str(),
              config.isHub ? "the hub" : ("a member; hub " + LeagueAddressText(config.hub)).c_str());
  PrintSequences(config, kept);
  std::printf("\nmembers:\n");
  for (const LeagueRosterMember& m : state.roster) {
    // The roster decides who is listed; a member without a held packet still gets its line.
    auto held = state.held.find(m.address);
    std::string heard = held == state.held.end()
                            ? "not heard from"
                            : "last heard " + UtcText(held->second.scores.created) + ", sequence " +
                                  std::to_string(held->second.scores.sequence);
    if (held != state.held.end()) {
      heard += AheadOfClock(held->second.scores.sequence, held->second.scores.created, OsUnixTime());
      heard += "; entries: " + Entries(held->second);
    }
    // Looked up apart from the held packet, so a member not heard from can still show the earlier
    // version it sends.
    auto earlier = kept.earlier.find(m.address);
    if (earlier != kept.earlier.end()) {
      heard += "; still sends format version " + std::to_string(earlier->second.version) + " (last " +
               UtcText(earlier->second.last) + "): it must upgrade";
    }
    std::printf("%s", LeagueTerminalMember(m, heard).c_str());
  }
  if (!config.isHub && kept.earlier.count(config.hub)) {
    std::printf("the hub still sends format version %d: the hub upgrades first\n", kept.earlier.at(config.hub).version);
  }
  // Without league levels there is nothing to compare, and the section is left out. An empty
  // answer from LeagueLevelsDiffer means they match; any other text names the difference.
  if (!state.levels.bytes.empty()) {
    const std::string differ = LeagueLevelsDiffer(config.doorDir, state.levels);
    std::printf("\nlevels: %s\n", differ.empty() ? "this door plays the league's levels"
                                                 : ("not the league's: " + differ +
                                                    "; this BBS's games are not taken in the league")
                                                       .c_str());
  }
  if (state.season > 0) {
    LeagueStandings standings;
    // Computed afresh from the loaded state, not read back from a standings file.
    LeagueStandingsCompute(state, standings);
    std::printf("\n%s", LeagueTerminalText(LeagueStandingsText(standings)).c_str());
  }
  return 0;
}
