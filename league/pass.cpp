// The maintenance pass: inbound, merge, own packet, mail, state, standings.
#include "league/pass.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "game/highscore.h"
#include "league/inbound.h"
#include "league/kept.h"
#include "league/litter.h"
#include "league/log.h"
#include "league/mail.h"
#include "league/merge.h"
#include "league/quarantine.h"
#include "league/standings.h"
#include "league/pins.h"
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
    if (a.entry[i].score != b.entry[i].score || !(a.entry[i].name == b.entry[i].name)) return false;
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

// Every packet of this league in the inbound, in name order, merged into
// state or quarantined; the paths of those taken into taken. True when a
// member was refused below its own packet of a clock ahead.
static bool TakeInbound(const LeagueConfig& config, LeagueState& state, LeagueRunReport& report,
                        std::vector<std::string>& taken) {
  if (RtPathKindOf(config.inbound.c_str()) != kRtPathDirectory) {
    LeagueLog(config, "inbound " + config.inbound + " cannot be read");
    return false;
  }
  bool behindAhead = false;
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
    if (bytes.size() > kLeagueMaxPacketBytes) {
      why = "larger than any packet (over " + std::to_string(kLeagueMaxPacketBytes) + " bytes)";
    } else if (config.isHub) {
      ok = LeagueHubTake(state, bytes, why);
    } else {
      ok = LeagueMemberTake(state, bytes, why);
    }
    if (ok) {
      taken.push_back(path);
      report.taken++;
    } else {
      behindAhead = behindAhead || (config.isHub && BehindAClockAhead(state, bytes, OsUnixTime()));
      LeagueQuarantine(config, path, why);
      report.refused++;
    }
  }
  return behindAhead;
}

// This BBS's own table as the door left it, as a packet's entries; false
// when the table cannot be read.
static bool OwnTable(const LeagueConfig& config, LeagueScores& own) {
  HighScoreTable table;
  if (!HighScoreLoadFrom(config.doorDir.c_str(), table)) return false;
  for (int place = 0; place < kHighScoreEntries; place++) {
    const HighScoreEntry& e = table.entry[place];
    if (e.score <= 0 || own.count >= kLeagueEntries) continue;
    // The door never writes one, but a sysop's editor can: every BBS
    // would refuse the packet, so the name goes out printable.
    if (TextHasControl(e.name)) {
      LeagueLog(config, RtPathJoin(config.doorDir, "Tazvik.HiS") + " place " + std::to_string(place + 1) +
                            ": control bytes in the name, sent as blanks");
    }
    own.entry[own.count++] = LeagueEntry{e.score, TextPrintable(e.name)};
  }
  return true;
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

// The pass proper, with the league's lock held by the caller.
static bool RunLocked(const LeagueConfig& config, const LeagueKeyPair& key, LeagueRunReport& report,
                      std::string& fault) {
  LeagueKept kept;
  if (!LeagueKeptLoad(config, key, kept, fault)) return false;
  LeagueState& state = kept.state;
  const std::string stateDir = LeagueKeptDir(config);
  const std::map<LeagueAddress, LeaguePin> pinsBefore = state.pins;

  std::vector<std::string> taken;
  const bool behindAhead = TakeInbound(config, state, report, taken);
  // A member refused below its own packet of a clock ahead: a bundle goes
  // out even with nothing taken, and from it the member learns its own
  // last packet and goes on above it, without waiting for some other
  // change in the league.
  report.changed = report.taken > 0 || behindAhead;

  // This BBS's own table, as the door left it.
  const int64_t now = OsUnixTime();
  LeagueScores own;
  own.season = config.isHub ? config.season : state.season ? state.season : 1;
  own.sender = config.address;
  own.created = now;
  if (!OwnTable(config, own)) {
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
  std::string name, stateName;
  std::vector<uint8_t> stateBytes;
  if (config.isHub) {
    if (ownNew) {
      LeagueHubTakeOwn(state, own, ownBytes);
      report.changed = true;
    }
    // The bundle is the hub's state too: written whenever anything changed.
    LeagueBundle bundle = LeagueStateBundle(state);
    if (!kept.haveBundle || !SameRoster(kept.sent, bundle)) report.changed = true;
    if (report.changed) {
      if (!LeagueNextSequence(kept.sent.sequence, now, bundle.sequence, why)) {
        fault = "the bundle: " + why + "; nothing sent";
        return false;
      }
      bundle.created = now;
      stateBytes = LeagueBundleEncode(config.id, bundle, key);
      stateName = kLeagueBundleFile;
      name = stem + "hub-" + LeagueAddressFileName(config.address) + "-" + std::to_string(bundle.sequence) + ".tzl";
      if (!LeagueMailWrite(config, name, stateBytes)) {
        fault = name + ": the bundle cannot be written into the spool " + config.spool;
        return false;
      }
    }
  } else {
    if (report.taken > 0) {
      stateBytes = state.bundle;
      stateName = kLeagueBundleFile;
    }
    if (ownNew) {
      name = stem + LeagueAddressFileName(config.address) + "-" + std::to_string(own.sequence) + ".tzl";
      if (!LeagueMailWrite(config, name, ownBytes)) {
        fault = RtPathJoin(config.spool, name) + ": cannot be written";
        return false;
      }
    }
  }
  // Under the pass's lock: a later bundle is never replaced by an earlier.
  const LeagueOutboundConfig outbound = LeagueMailOutbound(config);
  LeagueMailForget(config, outbound, report.mail);
  if (!LeagueMailQueue(config, outbound, report.mail)) {
    if (!name.empty()) LeagueMailWithdraw(config, outbound, name);
    for (const std::string& note : report.mail) LeagueLog(config, "mail: " + note);
    fault = "the mail cannot be queued (" + (report.mail.empty() ? config.outbound : report.mail.back()) +
            "): nothing taken, nothing sent";
    report.sent.clear();
    return false;
  }
  for (const std::string& note : report.mail) LeagueLog(config, "mail: " + note);
  if (!name.empty()) report.sent.push_back(name);

  // Only now the state. A crash before it: the packets are taken again
  // and a newer bundle replaces the one queued.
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

  WriteStandings(config, state, report);
  // Only now, with the state kept: a crash before leaves them to be taken again.
  for (const std::string& path : taken) RtRemoveFile(path.c_str());
  if (!taken.empty()) RtSyncDirectoryOf(taken.front().c_str());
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

