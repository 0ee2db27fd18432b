// The maintenance pass: inbound, merge, own packet, mail, state, standings.
#include "league/pass.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "league/games.h"
#include "league/inbound.h"
#include "league/kept.h"
#include "league/litter.h"
#include "league/log.h"
#include "league/mail.h"
#include "league/merge.h"
#include "league/own.h"
#include "league/quarantine.h"
#include "league/pins.h"
#include "league/standings.h"
#include "sys/dir.h"
#include "sys/fileops.h"
#include "sys/lock.h"
#include "sys/os.h"
#include "sys/path.h"
#include "sys/wholefile.h"

// State that mail depends on: on disk before the pass goes on.
static bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  return RtReplaceWholeDurable(path.c_str(), bytes.data(), bytes.size());
}

static bool SameEntries(const LeagueScores& a, const LeagueScores& b) {
  if (a.season != b.season || a.count != b.count) return false;
  for (int i = 0; i < a.count; i++) {
    const LeagueEntry &x = a.entry[i], &y = b.entry[i];
    if (x.score != y.score || !(x.name == y.name) || !(x.record == y.record) || x.ended != y.ended) return false;
  }
  return true;
}

static bool SamePins(const std::map<LeagueAddress, LeaguePin>& a, const std::map<LeagueAddress, LeaguePin>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && x.second.sequence == y.second.sequence &&
                  memcmp(x.second.key, y.second.key, kLeagueKeyBytes) == 0;
         });
}

static bool SameRoster(const LeagueBundle& a, const LeagueBundle& b) {
  if (a.season != b.season || a.roster.size() != b.roster.size()) return false;
  for (size_t i = 0; i < a.roster.size(); i++) {
    const LeagueRosterMember &x = a.roster[i], &y = b.roster[i];
    if (!(x.address == y.address) || !(x.bbs == y.bbs) || memcmp(x.key, y.key, kLeagueKeyBytes) != 0) return false;
  }
  return true;
}

// A packet of a roster member refused as not above the one the hub holds,
// when that one is ahead of this clock: its sender lost its state after
// its clock ran ahead, and learns from the next bundle where to go on.
static bool BehindAClockAhead(const LeagueState& state, const std::vector<uint8_t>& bytes, int64_t now) {
  LeagueScores scores;
  std::string why;
  if (!LeagueScoresDecode(bytes.data(), bytes.size(), scores, why)) return false;
  const LeagueRosterMember* member = LeagueRosterFind(state, scores.sender);
  auto held = state.held.find(scores.sender);
  return member != nullptr && held != state.held.end() && LeaguePacketVerify(member->key, bytes) &&
         scores.sequence <= held->second.scores.sequence &&
         held->second.scores.sequence > static_cast<uint64_t>(std::max<int64_t>(now, 0)) + 86400;
}

// What the inbound held for this pass.
struct Inbound {
  std::vector<std::string> taken;  // paths of the packets taken, deleted once the state is kept
  LeagueRecordMap arrived;         // hub: the records that came, by digest
  bool behindAhead = false;        // hub: a member refused below its own packet of a clock ahead
  std::vector<LeagueStandings> ended;  // the final standings of each season that ended now
};

// A packet of an earlier format version from a BBS of the roster, signed
// by its key: that BBS has not upgraded yet, and status says so.
static void NoteEarlier(const LeagueConfig& config, const LeagueState& state, const std::vector<uint8_t>& bytes,
                        uint16_t version, LeagueEarlierMap& earlier, std::string& why) {
  LeagueKind kind;
  LeagueAddress from;
  uint64_t sequence = 0;
  if (!LeagueEarlierHead(bytes.data(), bytes.size(), kind, from, sequence)) return;
  const LeagueRosterMember* member = LeagueRosterFind(state, from);
  const uint8_t* key = from == state.hub ? state.hubKey : member ? member->key : nullptr;
  if (key == nullptr || !LeaguePacketVerify(key, bytes)) return;
  earlier[from] = LeagueEarlier{version, OsUnixTime()};
  why += " (" + LeagueAddressText(from) + " runs an earlier tazvik-league: " +
         (config.isHub ? "that BBS must upgrade" : "the hub upgrades first, then its members") + ")";
}

// Every packet of this league in the inbound, in name order, merged into
// state or quarantined.
static void TakeInbound(const LeagueConfig& config, LeagueKept& kept, LeagueRunReport& report, Inbound& in) {
  LeagueState& state = kept.state;
  if (RtPathKindOf(config.inbound.c_str()) != kRtPathDirectory) {
    LeagueLog(config, "inbound " + config.inbound + " cannot be read");
    return;
  }
  for (const LeagueInboundPacket& packet : LeagueInboundList(config.inbound, "")) {
    const std::string& path = packet.path;
    // The head first: another league's packet, or a stranger's file, is
    // never read further.
    std::vector<uint8_t> bytes;
    if (!RtReadRegular(path.c_str(), kLeagueHeadBytes, bytes)) continue;
    uint16_t version = 0;
    if (LeaguePacketLook(bytes.data(), bytes.size(), config.id, version) == kLeagueLookOther) {
      report.others++;
      continue;
    }
    if (!RtReadRegular(path.c_str(), kLeagueMaxPacketBytes + 1, bytes)) continue;
    std::string why;
    bool ok = false;
    LeagueKind kind = kLeagueKindScores;
    const bool known = LeaguePacketKind(bytes.data(), bytes.size(), kind);
    if (bytes.size() > kLeagueMaxPacketBytes) {
      why = "larger than any packet (over " + std::to_string(kLeagueMaxPacketBytes) + " bytes)";
    } else if (config.isHub && known && kind == kLeagueKindRecords) {
      ok = LeagueHubTakeRecords(state, bytes, in.arrived, why);
    } else if (config.isHub) {
      ok = LeagueHubTake(state, bytes, why);
    } else {
      // A bundle of a newer season ends the one this member showed.
      LeagueStandings showing;
      LeagueStandingsCompute(state, showing);
      ok = LeagueMemberTake(state, bytes, why);
      if (ok && showing.season > 0 && state.season > showing.season) in.ended.push_back(showing);
    }
    if (!ok && version != kLeagueFormatVersion) NoteEarlier(config, state, bytes, version, kept.earlier, why);
    if (ok) {
      LeagueScores scores;
      std::string ignored;
      if (config.isHub && LeagueScoresDecode(bytes.data(), bytes.size(), scores, ignored)) {
        kept.earlier.erase(scores.sender);
      }
      if (!config.isHub) kept.earlier.erase(config.hub);
      in.taken.push_back(path);
      report.taken++;
    } else {
      in.behindAhead = in.behindAhead || (config.isHub && BehindAClockAhead(state, bytes, OsUnixTime()));
      LeagueQuarantine(config, path, why);
      report.refused++;
    }
  }
}

// The standings, once there is a season to show. Written as one set, the
// .dat last: one that differs from what the state gives tells a set that
// a failed pass left unfinished.
static void WriteStandings(const LeagueConfig& config, const LeagueState& state, LeagueRunReport& report) {
  if (state.season == 0) return;
  LeagueStandings standings;
  LeagueStandingsCompute(state, standings);
  bool stale = report.changed;
  for (const char* f : {kLeagueAns, kLeagueText, kLeagueHtml})
    stale = stale || RtPathKindOf(RtPathJoin(config.doorDir, f).c_str()) != kRtPathFile;
  std::vector<uint8_t> shown;
  const std::string data = LeagueTableData(standings);
  if (!stale && (!RtReadRegular(RtPathJoin(config.doorDir, kLeagueDataFile).c_str(), data.size() + 1, shown) ||
                 std::string(shown.begin(), shown.end()) != data))
    stale = true;
  if (stale && LeagueStandingsWriteAll(standings, config.doorDir)) {
    report.standingsWritten = true;
  } else if (stale) {
    LeagueLog(config, "the standings could not be written: the next pass writes them");
  }
}

// Every verdict the hub holds, in one order: what a pass compares.
static std::vector<uint8_t> AllVerdicts(const LeagueState& state) {
  std::vector<uint8_t> all;
  for (const auto& [address, held] : state.held) all.insert(all.end(), held.verdict, held.verdict + held.scores.count);
  return all;
}

static bool FindKept(const Digest& record, std::vector<uint8_t>& bytes, const void* context) {
  return LeagueGamesFind(*static_cast<const LeagueConfig*>(context), record, bytes);
}

static std::string Printable(const Text30& text) {
  const Text30 shown = TextPrintable(text);
  return std::string(reinterpret_cast<const char*>(shown.ch), shown.len);
}

// One line for each entry refused for the first time: the rest of its
// packet counts.
static void LogRefused(const LeagueConfig& config, const LeagueState& state, const std::vector<LeagueRefusal>& refused) {
  for (const LeagueRefusal& r : refused) {
    const LeagueRosterMember* m = LeagueRosterFind(state, r.from);
    LeagueLog(config, "refused: " + LeagueAddressText(r.from) + " (" + (m ? Printable(m->bbs) : "") + ") place " +
                          std::to_string(r.place) + ", " + Printable(r.entry.name) + " " + std::to_string(r.entry.score) +
                          ": " + LeagueVerdictText(r.verdict) + (r.why.empty() ? "" : " (" + r.why + ")"));
  }
}

// The hub's judging of what came: the season's start for a new season,
// every entry judged again when the league's levels changed, then every
// entry still waiting for its record. The records of the standings, into
// standings, are ones it holds: a place whose record is lost waits for
// its member to send it again.
static void HubJudge(const LeagueConfig& config, LeagueKept& kept, Inbound& in, int64_t now,
                     std::vector<std::vector<uint8_t>>& standings, LeagueRunReport& report) {
  LeagueState& state = kept.state;
  const std::vector<uint8_t> before = AllVerdicts(state);
  const bool sameSeason = kept.haveBundle && kept.sent.season == state.season;
  if (!sameSeason) state.seasonStart = now;
  // The season went up: the last bundle of the one that ended gives its
  // final standings, and its first place is the champion from now on.
  LeagueState last;
  LeagueStateStart(last, config.id, config.address, state.selfKey, config.hub, state.hubKey);
  if (kept.haveBundle && kept.sent.season > 0 && kept.sent.season < state.season &&
      LeagueMemberRestore(last, kept.bundleBytes)) {
    LeagueStandings final;
    LeagueStandingsCompute(last, final);
    in.ended.push_back(final);
    state.champion = LeagueStandingsChampion(final);
  }
  if (sameSeason && kept.sent.levels != state.levels.bytes) {
    LeagueLog(config, "the league's levels (" + config.doorDir + "/Tazvik.*) changed since the last bundle: "
                      "every entry is judged again on these");
    LeagueHubRejudgeAll(state);
  }
  std::vector<LeagueRefusal> refused;
  LeagueHubJudge(state, in.arrived, FindKept, &config, refused);
  // Every round takes a place off the standings (a taken entry whose
  // record is lost waits again), so the rounds end.
  for (bool complete = false; !complete;) {
    complete = true;
    standings.clear();
    for (const LeaguePlace& place : LeagueStandingsPlaces(state)) {
      std::vector<uint8_t> bytes;
      auto came = in.arrived.find(place.entry->record);
      if (came != in.arrived.end()) {
        bytes = came->second;
      } else if (!LeagueGamesFind(config, place.entry->record, bytes)) {
        state.held[place.from].verdict[place.place - 1] = kLeagueVerdictAwaited;
        complete = false;
        continue;
      }
      standings.push_back(std::move(bytes));
    }
  }
  LogRefused(config, state, refused);
  if (AllVerdicts(state) != before) report.changed = true;
}

// The records the hub keeps: every taken entry's.
static std::map<Digest, bool> TakenRecords(const LeagueState& state) {
  std::map<Digest, bool> taken;
  for (const auto& [address, held] : state.held) {
    for (int i = 0; i < held.scores.count; i++) {
      if (held.verdict[i] == kLeagueVerdictTaken) taken[held.scores.entry[i].record] = true;
    }
  }
  return taken;
}

// A member: where this door's levels part from the league's, logged when
// that changes (league-state/levels.txt keeps the line last logged).
static void NoteLevels(const LeagueConfig& config, const LeagueState& state) {
  if (state.levels.bytes.empty()) return;
  const std::string path = RtPathJoin(LeagueKeptDir(config), kLeagueLevelsNote);
  const std::string line = LeagueLevelsDiffer(config.doorDir, state.levels);
  std::vector<uint8_t> was;
  RtReadRegular(path.c_str(), 4096, was);
  if (std::string(was.begin(), was.end()) == line) return;
  LeagueLog(config, line.empty() ? "this door's levels are the league's again: its games count"
                                 : "this door's levels are not the league's: " + line +
                                       "; its games are kept here but not taken in the league");
  RtReplaceWhole(path.c_str(), line.data(), line.size());
}

// The pass proper, with the league's lock held by the caller.
static bool RunLocked(const LeagueConfig& config, const LeagueKeyPair& key, LeagueRunReport& report,
                      std::string& fault) {
  LeagueKept kept;
  if (!LeagueKeptLoad(config, key, kept, fault)) return false;
  LeagueState& state = kept.state;
  const std::string stateDir = LeagueKeptDir(config);
  const std::map<LeagueAddress, LeaguePin> pinsBefore = state.pins;
  const std::map<Digest, LeagueClaim> claimsBefore = state.claims;
  const LeagueEarlierMap earlierAtStart = kept.earlier;

  Inbound in;
  TakeInbound(config, kept, report, in);
  // A member refused below its own packet of a clock ahead: a bundle goes
  // out even with nothing taken, and from it the member learns its own
  // last packet and goes on above it, without waiting for some other
  // change in the league.
  report.changed = report.taken > 0 || in.behindAhead;

  // This BBS's own table, as the door left it, and its games' records.
  const int64_t now = OsUnixTime();
  LeagueScores own;
  own.season = config.isHub ? config.season : state.season ? state.season : 1;
  own.sender = config.address;
  own.created = now;
  LeagueRecordMap ownRecords;
  if (!LeagueOwnTable(config, own, ownRecords)) {
    fault = RtPathJoin(config.doorDir, "Tazvik.HiS") + ": a score is not a 32-bit number; nothing sent";
    return false;
  }
  const std::string ownPath = RtPathJoin(stateDir, kLeagueOwnFile);
  const LeagueScores& last = kept.own;
  const bool haveLast = kept.haveOwn;
  std::string why;
  if (!LeagueNextSequence(LeagueOwnLast(state, haveLast ? last.sequence : 0), now, own.sequence, why)) {
    fault = "this BBS's packet: " + why + "; nothing sent (see tazvik-league status)";
    return false;
  }
  auto held = state.held.find(config.address);
  // A member sends its table when it changed since its last packet, when
  // a bundle taken now holds another packet of this BBS than its last
  // (lost; refused by a hub that did not list this BBS yet; or refused as
  // below one that this BBS sent before its state was lost), and when a
  // bundle was refused: a hub gone back to an old copy of its state needs
  // every member's latest again.
  bool missed = haveLast && ((report.taken > 0 && (held == state.held.end() ||
                                                    held->second.scores.sequence != last.sequence)) ||
                             report.refused > 0);
  bool ownNew = config.isHub ? held == state.held.end() || !SameEntries(held->second.scores, own)
                             : !haveLast || !SameEntries(last, own) || missed;
  std::vector<uint8_t> ownBytes;
  if (ownNew) ownBytes = LeagueScoresEncode(config.id, own, key);

  // What this pass sends goes into the spool and is queued before any
  // state records it: a pass that fails here leaves the state as it was,
  // and the packets it read in the inbound for the next pass to take.
  const std::string stem = config.id + "-";
  std::vector<std::string> names;
  std::string stateName;
  std::vector<uint8_t> stateBytes;
  std::vector<std::vector<uint8_t>> standings;  // the standings' records, place 1 first
  if (config.isHub) {
    if (ownNew) {
      LeagueHubTakeOwn(state, own, ownBytes);
      report.changed = true;
    }
    for (auto& [digest, bytes] : ownRecords) in.arrived.emplace(digest, bytes);
    HubJudge(config, kept, in, now, standings, report);
    // The bundle is the hub's state too: written whenever anything changed.
    LeagueBundle bundle = LeagueStateBundle(state, standings);
    if (!kept.haveBundle || !SameRoster(kept.sent, bundle) || kept.sent.levels != bundle.levels ||
        kept.sent.seasonStart != bundle.seasonStart)
      report.changed = true;
    if (report.changed) {
      if (!LeagueNextSequence(kept.sent.sequence, now, bundle.sequence, why)) {
        fault = "the bundle: " + why + "; nothing sent";
        return false;
      }
      bundle.created = now;
      stateBytes = LeagueBundleEncode(config.id, bundle, key);
      stateName = kLeagueBundleFile;
      const std::string name =
          stem + "hub-" + LeagueAddressFileName(config.address) + "-" + std::to_string(bundle.sequence) + ".tzl";
      if (!LeagueMailWrite(config, name, stateBytes)) {
        fault = name + ": the bundle cannot be written into the spool " + config.spool;
        return false;
      }
      names.push_back(name);
    }
  } else {
    if (report.taken > 0) {
      stateBytes = state.bundle;
      stateName = kLeagueBundleFile;
    }
    // The records go with the table until a bundle shows the hub holds
    // them, and again when a bundle shows it still waits for one.
    held = state.held.find(config.address);
    const LeagueHeld* shown = held == state.held.end() ? nullptr : &held->second;
    const bool waited = !ownNew && report.taken > 0 && shown && haveLast && shown->scores.sequence == last.sequence;
    LeagueRecords records;
    if (ownNew || waited) records.records = LeagueOwnToSend(ownNew ? own : last, ownRecords, shown, !ownNew);
    const std::string ownStem = stem + LeagueAddressFileName(config.address) + "-" + std::to_string(own.sequence);
    if (ownNew) {
      names.push_back(ownStem + ".tzl");
      if (!LeagueMailWrite(config, names.back(), ownBytes)) {
        fault = RtPathJoin(config.spool, names.back()) + ": cannot be written";
        return false;
      }
    }
    if (!records.records.empty()) {
      records.season = own.season;
      records.sender = config.address;
      records.sequence = ownNew ? own.sequence : last.sequence;
      records.created = now;
      names.push_back(ownStem + "-records.tzl");
      if (!LeagueMailWrite(config, names.back(), LeagueRecordsEncode(config.id, records, key))) {
        fault = RtPathJoin(config.spool, names.back()) + ": cannot be written";
        if (ownNew) LeagueMailWithdraw(config, LeagueMailOutbound(config), names.front());
        return false;
      }
    }
  }
  // Under the pass's lock: a later bundle is never replaced by an earlier.
  const LeagueOutboundConfig outbound = LeagueMailOutbound(config);
  LeagueMailForget(config, outbound, report.mail);
  if (!LeagueMailQueue(config, outbound, report.mail)) {
    for (const std::string& name : names) LeagueMailWithdraw(config, outbound, name);
    for (const std::string& note : report.mail) LeagueLog(config, "mail: " + note);
    fault = "the mail cannot be queued (" + (report.mail.empty() ? config.outbound : report.mail.back()) +
            "): nothing taken, nothing sent";
    report.sent.clear();
    return false;
  }
  for (const std::string& note : report.mail) LeagueLog(config, "mail: " + note);
  for (const std::string& name : names) report.sent.push_back(name);

  // Only now the state. A crash before it: the packets are taken again
  // and a newer bundle replaces the one queued. The records first, all
  // synced at once: the bundle kept names them.
  if (config.isHub) {
    const std::map<Digest, bool> keep = TakenRecords(state);
    LeagueRecordMap newly;
    for (const auto& [digest, bytes] : in.arrived) {
      if (keep.count(digest)) newly.emplace(digest, bytes);
    }
    const std::string recordsDir = RtPathJoin(stateDir, kLeagueRecordsDir);
    if (!LeagueGamesKeep(config, newly) || (!newly.empty() && !RtSyncFileSystemOf(recordsDir.c_str()))) {
      fault = recordsDir + ": the records taken cannot be kept";
      return false;
    }
    if (report.changed) LeagueGamesSweep(config, keep);
    if (state.claims.size() != claimsBefore.size() || !std::equal(state.claims.begin(), state.claims.end(),
                                                                  claimsBefore.begin(), [](const auto& x, const auto& y) {
                                                                    return x.first == y.first &&
                                                                           x.second.by == y.second.by &&
                                                                           x.second.record == y.second.record;
                                                                  })) {
      if (!LeagueClaimsWrite(RtPathJoin(stateDir, kLeagueClaimsFile), state.season, state.claims)) {
        fault = RtPathJoin(stateDir, kLeagueClaimsFile) + ": cannot be written";
        return false;
      }
    }
  }
  if (ownNew && !Write(ownPath, ownBytes)) {
    fault = ownPath + ": cannot be written";
    return false;
  }
  if (!stateName.empty() && !Write(RtPathJoin(stateDir, stateName), stateBytes)) {
    fault = RtPathJoin(stateDir, stateName) + ": cannot be written";
    return false;
  }

  // After the bundle it comes from: a crash between leaves the pins to be
  // taken from that bundle again.
  if (!SamePins(pinsBefore, state.pins) && !LeaguePinsWrite(RtPathJoin(stateDir, kLeaguePinsFile), state)) {
    fault = RtPathJoin(stateDir, kLeaguePinsFile) + ": cannot be written";
    return false;
  }
  if (kept.earlier.size() != earlierAtStart.size() ||
      !std::equal(kept.earlier.begin(), kept.earlier.end(), earlierAtStart.begin(),
                  [](const auto& x, const auto& y) { return x.first == y.first && x.second.last == y.second.last; }))
    LeagueEarlierWrite(RtPathJoin(stateDir, kLeagueEarlierFile), kept.earlier);

  // The seasons that ended now keep their final standings.
  for (const LeagueStandings& final : in.ended) {
    const std::string stem = "Tazvik-league-S" + std::to_string(final.season);
    const LeagueChampion champion = LeagueStandingsChampion(final);
    if (!LeagueStandingsWriteSeason(final, config.doorDir)) {
      LeagueLog(config, RtPathJoin(config.doorDir, stem) + ".*: season " + std::to_string(final.season) +
                            "'s final standings cannot be written");
      continue;
    }
    LeagueLog(config, "season " + std::to_string(final.season) + " ended: its final standings are in " + stem +
                          ".txt, .ans and .html" +
                          (champion.season ? "; its champion " + Printable(champion.name) + " of " +
                                                 Printable(champion.bbs) + ", " + std::to_string(champion.score)
                                           : ""));
  }

  // The door's shelf of the league's games, and where this door's levels
  // part from the league's.
  if (state.season > 0) {
    if (!config.isHub) {
      for (const Digest& d : LeagueStandingsRecords(state)) standings.push_back(state.records.at(d));
      NoteLevels(config, state);
    }
    if (!LeagueGamesShelve(config, state.levels, standings)) {
      LeagueLog(config, RtPathJoin(config.doorDir, kLeagueGamesDir) + ": the league's games cannot all be written");
    }
  }
  WriteStandings(config, state, report);
  // Only now, with the state kept: a crash before leaves them to be taken again.
  for (const std::string& path : in.taken) RtRemoveFile(path.c_str());
  if (!in.taken.empty()) RtSyncDirectoryOf(in.taken.front().c_str());
  return true;
}

bool LeagueRunPass(const LeagueConfig& config, const LeagueKeyPair& key, LeagueRunReport& report,
                   std::string& fault) {
  report = LeagueRunReport{};
  const std::string stateDir = LeagueKeptDir(config);
  if (!RtMakeDirectories(stateDir.c_str())) {
    fault = stateDir + ": cannot be made";
    return false;
  }
  RtFileLock lock = RtLock(RtPathJoin(config.doorDir, kLeagueLockName).c_str());
  if (lock.fd < 0) {
    fault = RtPathJoin(config.doorDir, kLeagueLockName) + ": cannot be locked";
    return false;
  }
  LeagueLitterClear(config);
  bool ok = RunLocked(config, key, report, fault);
  RtUnlock(lock);
  return ok;
}

