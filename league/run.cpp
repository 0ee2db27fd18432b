// The league's maintenance pass and the other commands.
#include "league/run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/html.h"
#include "game/highscore.h"
#include "league/inbound.h"
#include "league/mail.h"
#include "league/merge.h"
#include "league/standings.h"
#include "league/trust.h"
#include "sys/os.h"
#include "sys/dir.h"
#include "sys/fileops.h"
#include "sys/lock.h"
#include "sys/outfile.h"
#include "sys/path.h"
#include "sys/textfile.h"
#include "sys/wholefile.h"

static const char* const kStateDir = kLeagueStateDir;
static const char kQuarantineDir[] = "quarantine";
static const char* const kLockName = kLeagueLockName;
static const char kOwnFile[] = "own.tzl";        // this BBS's last packet
static const char* const kBundleFile = kLeagueBundleFile;

static std::string In(const std::string& dir, const std::string& name) { return RtPathJoin(dir, name); }

// ---- files ---------------------------------------------------------------

// Reads up to limit + 1 bytes (more tells an oversized file); false when it
// is no regular file (a FIFO is never opened to wait) or cannot be read.
static bool ReadUpTo(const std::string& path, size_t limit, std::vector<uint8_t>& out) {
  return RtReadRegular(path.c_str(), limit + 1, out);
}

// State that mail depends on: on disk before the pass goes on.
static bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  return RtReplaceWholeDurable(path.c_str(), bytes.data(), bytes.size());
}

// A pass killed while replacing a file leaves "<file>.<pid>.tmp"; under
// the league's lock no pass of ours is writing, so one whose pid is gone
// is litter. Only names starting with prefix (the league's own files).
struct StaleScan {
  const std::string* dir;
  const std::string* prefix;
};

static void RemoveIfStale(const char* entry, void* context) {
  const StaleScan& scan = *static_cast<const StaleScan*>(context);
  std::string name = entry;
  const size_t tmp = 4;  // ".tmp"
  if (name.size() <= scan.prefix->size() + tmp || name.rfind(*scan.prefix, 0) != 0 ||
      name.compare(name.size() - tmp, tmp, ".tmp") != 0)
    return;
  size_t dot = name.rfind('.', name.size() - tmp - 1);
  if (dot == std::string::npos || dot + 1 < scan.prefix->size()) return;
  std::string digits = name.substr(dot + 1, name.size() - tmp - dot - 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return;
  if (!OsProcessAlive(std::stoi(digits))) RtRemoveFile(In(*scan.dir, name).c_str());
}

static void CleanStale(const std::string& dir, const std::string& prefix) {
  StaleScan scan{&dir, &prefix};
  RtListDirectory(dir.c_str(), RemoveIfStale, &scan);
}

static void EachName(const char* entry, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(entry);
}

static void CleanAllStale(const LeagueConfig& config, const std::string& stateDir) {
  CleanStale(config.doorDir, "Tazvik-league.");
  CleanStale(stateDir, "");
  const std::string packets = config.id + "-";
  CleanStale(config.spool, packets);
  std::vector<std::string> names;
  RtListDirectory(config.spool.c_str(), EachName, &names);
  for (const std::string& name : names)
    if (name.rfind("to-", 0) == 0) CleanStale(In(config.spool, name), packets);
  // The flow files the pass rewrites: the members' on the hub.
  OutboundConfig outbound = LeagueMailOutbound(config);
  for (const LeagueMemberConfig& m : config.members) {
    std::string flow = OutboundFlowPath(outbound, m.address, kOutboundHold);
    size_t slash = flow.rfind('/');
    CleanStale(flow.substr(0, slash), flow.substr(slash + 1) + ".");
  }
}

bool LeagueSendPacket(const LeagueConfig& config, const std::string& name, const std::vector<uint8_t>& bytes) {
  return LeagueMailWrite(config, name, bytes);
}

bool LeagueListInbound(const LeagueConfig& config, std::vector<std::string>& paths) {
  if (RtPathKindOf(config.inbound.c_str()) != kRtPathDirectory) return false;
  paths.clear();
  for (const InboundPacket& p : InboundList(config.inbound, "")) paths.push_back(p.path);
  return true;
}

// ---- the log and the quarantine --------------------------------------------

static std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One line in the door's log, in the form of the door's own lines.
static void Log(const LeagueConfig& config, const std::string& what) {
  char stamp[20];
  OsLocalStamp(stamp);
  std::string line = std::string(stamp) + " league " + config.id + " pid " + std::to_string(OsProcessId()) + " " +
                     what;
  for (char& c : line) {
    if (TextIsControl(static_cast<uint8_t>(c))) c = '?';
  }
  line += "\r\n";
  RtAppend(In(config.doorDir, "Tazvik.Log").c_str(), line.data(), line.size());
}

// Moved aside under a name not yet taken there; the log says why.
static void Quarantine(const LeagueConfig& config, const std::string& path, const std::string& why) {
  std::string dir = In(config.doorDir, kQuarantineDir);
  RtMakeDirectories(dir.c_str());
  std::string target = In(dir, BaseName(path));
  for (int n = 1; RtPathKindOf(target.c_str()) != kRtPathNone; n++) target = In(dir, BaseName(path) + "." + std::to_string(n));
  bool moved = RtMoveFile(path.c_str(), target.c_str());
  Log(config, "quarantine: " + BaseName(path) + ": " + why + (moved ? "" : " (could not be moved: left in place)"));
}

// ---- the state -------------------------------------------------------------

static std::vector<LeagueRosterMember> HubRoster(const LeagueConfig& config, const LeagueKeyPair& key) {
  std::vector<LeagueRosterMember> roster;
  LeagueRosterMember hub;
  hub.address = config.address;
  hub.bbs = config.bbs;
  memcpy(hub.key, key.publicKey, kLeagueKeyBytes);
  roster.push_back(hub);
  for (const LeagueMemberConfig& m : config.members) {
    LeagueRosterMember r;
    r.address = m.address;
    r.bbs = m.bbs;
    memcpy(r.key, m.key, kLeagueKeyBytes);
    roster.push_back(r);
  }
  return roster;
}

// This BBS's last packet; false when there is none to read.
static bool LastOwn(const std::string& path, LeagueScores& last) {
  std::vector<uint8_t> bytes;
  std::string why;
  return ReadUpTo(path, kLeagueMaxPacketBytes, bytes) && LeagueScoresDecode(bytes.data(), bytes.size(), last, why);
}

static bool SameEntries(const LeagueScores& a, const LeagueScores& b) {
  if (a.season != b.season || a.count != b.count) return false;
  for (int i = 0; i < a.count; i++) {
    if (a.entry[i].score != b.entry[i].score || !(a.entry[i].name == b.entry[i].name)) return false;
  }
  return true;
}

// ---- the pins ----------------------------------------------------------------

static bool SamePins(const std::map<LeagueAddress, LeaguePin>& a, const std::map<LeagueAddress, LeaguePin>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && x.second.sequence == y.second.sequence &&
                  memcmp(x.second.key, y.second.key, kLeagueKeyBytes) == 0;
         });
}

// The state as the last pass left it: pins first, so that what the sysop
// trusted since wins over the kept bundle's roster.
static bool LoadState(const LeagueConfig& config, const LeagueKeyPair& key, const std::string& stateDir,
                      LeagueState& state, std::vector<uint8_t>& lastBundle, bool& haveBundle, LeagueBundle& before,
                      std::string& fault) {
  LeagueStateStart(state, config.id, config.address, key.publicKey, config.hub,
                   config.isHub ? key.publicKey : config.hubKey);
  if (!LeaguePinsRead(In(stateDir, kLeaguePinsFile), state, fault)) return false;
  haveBundle = ReadUpTo(In(stateDir, kBundleFile), kLeagueMaxPacketBytes, lastBundle);
  if (config.isHub) {
    LeagueStateSetRoster(state, config.season, HubRoster(config, key));
    haveBundle = haveBundle && LeagueHubRestore(state, lastBundle, before);
  } else if (haveBundle) {
    LeagueMemberRestore(state, lastBundle);
  }
  return true;
}

static bool SameRoster(const LeagueBundle& a, const LeagueBundle& b) {
  if (a.season != b.season || a.roster.size() != b.roster.size()) return false;
  for (size_t i = 0; i < a.roster.size(); i++) {
    const LeagueRosterMember &x = a.roster[i], &y = b.roster[i];
    if (!(x.address == y.address) || !(x.bbs == y.bbs) || memcmp(x.key, y.key, kLeagueKeyBytes) != 0) return false;
  }
  return true;
}

// ---- the pass --------------------------------------------------------------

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

// The pass proper, with the league's lock held by the caller.
static bool RunLocked(const LeagueConfig& config, const LeagueKeyPair& key, const std::string& stateDir,
                      LeagueRunReport& report, std::string& fault) {
  LeagueState state;
  std::vector<uint8_t> lastBundle;
  LeagueBundle before;  // hub: the last bundle sent
  bool haveBefore = false;
  if (!LoadState(config, key, stateDir, state, lastBundle, haveBefore, before, fault)) return false;
  const std::map<LeagueAddress, LeaguePin> pinsBefore = state.pins;

  // The inbound: every packet of this league, in name order.
  std::vector<std::string> inbound;
  if (!LeagueListInbound(config, inbound)) Log(config, "inbound " + config.inbound + " cannot be read");
  std::vector<std::string> taken;
  bool behindAhead = false;  // a member refused below its own packet of a clock ahead
  for (const std::string& path : inbound) {
    // The head first: another league's packet, or a stranger's file, is
    // never read further.
    std::vector<uint8_t> bytes;
    if (!RtReadRegular(path.c_str(), kLeagueHeadBytes, bytes)) continue;
    uint16_t version = 0;
    if (LeaguePacketLook(bytes.data(), bytes.size(), config.id, version) == kLeagueLookOther) {
      report.others++;
      continue;
    }
    if (!ReadUpTo(path, kLeagueMaxPacketBytes, bytes)) continue;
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
      Quarantine(config, path, why);
      report.refused++;
    }
  }
  // Then a bundle goes out even with nothing taken: the member learns from
  // it its own last packet and goes on above it, without waiting for some
  // other change in the league.
  report.changed = report.taken > 0 || behindAhead;

  // This BBS's own table, as the door left it.
  HighScoreTable table;
  if (!HighScoreLoadFrom(config.doorDir.c_str(), table)) {
    fault = In(config.doorDir, "Tazvik.HiS") + ": a score is not a 32-bit number; nothing sent";
    return false;
  }
  const int64_t now = OsUnixTime();
  LeagueScores own;
  own.season = config.isHub ? config.season : state.season ? state.season : 1;
  own.sender = config.address;
  own.created = now;
  for (int place = 0; place < kHighScoreEntries; place++) {
    const HighScoreEntry& e = table.entry[place];
    if (e.score <= 0 || own.count >= kLeagueEntries) continue;
    // The door never writes one, but a sysop's editor can: every BBS
    // would refuse the packet, so the name goes out printable.
    if (TextHasControl(e.name)) {
      Log(config, In(config.doorDir, "Tazvik.HiS") + " place " + std::to_string(place + 1) +
                      ": control bytes in the name, sent as blanks");
    }
    own.entry[own.count++] = LeagueEntry{e.score, TextPrintable(e.name)};
  }
  const std::string ownPath = In(stateDir, kOwnFile);
  LeagueScores last;
  bool haveLast = LastOwn(ownPath, last);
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
    if (!haveBefore || !SameRoster(before, bundle)) report.changed = true;
    if (report.changed) {
      if (!LeagueNextSequence(before.sequence, now, bundle.sequence, why)) {
        fault = "the bundle: " + why + "; nothing sent";
        return false;
      }
      bundle.created = now;
      stateBytes = LeagueBundleEncode(config.id, bundle, key);
      stateName = kBundleFile;
      name = stem + "hub-" + LeagueAddressFileName(config.address) + "-" + std::to_string(bundle.sequence) + ".tzl";
      if (!LeagueSendPacket(config, name, stateBytes)) {
        fault = name + ": the bundle cannot be written into the spool " + config.spool;
        return false;
      }
    }
  } else {
    if (report.taken > 0) {
      stateBytes = state.bundle;
      stateName = kBundleFile;
    }
    if (ownNew) {
      name = stem + LeagueAddressFileName(config.address) + "-" + std::to_string(own.sequence) + ".tzl";
      if (!LeagueSendPacket(config, name, ownBytes)) {
        fault = In(config.spool, name) + ": cannot be written";
        return false;
      }
    }
  }
  // Under the pass's lock: a later bundle is never replaced by an earlier.
  const OutboundConfig outbound = LeagueMailOutbound(config);
  LeagueMailForget(config, outbound, report.mail);
  if (!LeagueMailQueue(config, outbound, report.mail)) {
    if (!name.empty()) LeagueMailWithdraw(config, outbound, name);
    for (const std::string& note : report.mail) Log(config, "mail: " + note);
    fault = "the mail cannot be queued (" + (report.mail.empty() ? config.outbound : report.mail.back()) +
            "): nothing taken, nothing sent";
    report.sent.clear();
    return false;
  }
  for (const std::string& note : report.mail) Log(config, "mail: " + note);
  if (!name.empty()) report.sent.push_back(name);

  // Only now the state. A crash before it: the packets are taken again
  // and a newer bundle replaces the one queued.
  if (ownNew && !Write(ownPath, ownBytes)) {
    fault = ownPath + ": cannot be written";
    return false;
  }
  if (!stateName.empty() && !Write(In(stateDir, stateName), stateBytes)) {
    fault = In(stateDir, stateName) + ": cannot be written";
    return false;
  }

  // After the bundle it comes from: a crash between leaves the pins to be
  // taken from that bundle again.
  if (!SamePins(pinsBefore, state.pins) && !LeaguePinsWrite(In(stateDir, kLeaguePinsFile), state)) {
    fault = In(stateDir, kLeaguePinsFile) + ": cannot be written";
    return false;
  }

  // The standings, once there is a season to show. Written as one set,
  // the .dat last: one that differs from what the state gives tells a set
  // that a failed pass left unfinished.
  if (state.season > 0) {
    LeagueStandings standings;
    LeagueStandingsCompute(state, standings);
    bool stale = report.changed;
    for (const char* f : {kLeagueAns, kLeagueText, kLeagueHtml})
      stale = stale || RtPathKindOf(In(config.doorDir, f).c_str()) != kRtPathFile;
    std::vector<uint8_t> shown;
    const std::string data = LeagueTableData(standings);
    if (!stale && (!RtReadRegular(In(config.doorDir, kLeagueDataFile).c_str(), data.size() + 1, shown) ||
                   std::string(shown.begin(), shown.end()) != data))
      stale = true;
    if (stale && LeagueStandingsWriteAll(standings, config.doorDir)) {
      report.standingsWritten = true;
    } else if (stale) {
      Log(config, "the standings could not be written: the next pass writes them");
    }
  }
  // Only now, with the state kept: a crash before leaves them to be taken again.
  for (const std::string& path : taken) RtRemoveFile(path.c_str());
  if (!taken.empty()) RtSyncDirectoryOf(taken.front().c_str());
  return true;
}

bool LeagueRunPass(const LeagueConfig& config, const LeagueKeyPair& key, LeagueRunReport& report,
                   std::string& fault) {
  report = LeagueRunReport{};
  const std::string stateDir = In(config.doorDir, kStateDir);
  if (!RtMakeDirectories(stateDir.c_str())) {
    fault = stateDir + ": cannot be made";
    return false;
  }
  RtFileLock lock = RtLock(In(config.doorDir, kLockName).c_str());
  if (lock.fd < 0) {
    fault = In(config.doorDir, kLockName) + ": cannot be locked";
    return false;
  }
  CleanAllStale(config, stateDir);
  bool ok = RunLocked(config, key, stateDir, report, fault);
  RtUnlock(lock);
  return ok;
}

// ---- the commands ----------------------------------------------------------

static bool Prepare(const std::string& configPath, LeagueConfig& config, LeagueKeyPair& key) {
  if (!LeagueCommandConfig(configPath, config)) return false;
  std::string why;
  if (!LeagueKeyLoad(config.keyFile, key, why)) {
    std::fprintf(stderr, "%s:%d: key: %s\n", config.path.c_str(), config.keyLine, why.c_str());
    return false;
  }
  return true;
}

// keygen makes the key pair, pubkey reads it back; both print its public key.
static int PrintPublicKey(const std::string& configPath, const std::string& keyFile, bool make) {
  std::string path = keyFile, fault;
  if (path.empty() && !LeagueConfigKeyFile(configPath, path, fault)) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return 1;
  }
  LeagueKeyPair pair;
  std::string why;
  if (!LeagueKeysStart() || !(make ? LeagueKeyGenerate(path, pair, why) : LeagueKeyLoad(path, pair, why))) {
    std::fprintf(stderr, "tazvik-league: %s\n", why.c_str());
    return 1;
  }
  std::printf("%s\n", LeagueKeyText(pair.publicKey).c_str());
  return 0;
}

int LeagueCommandKeygen(const std::string& configPath, const std::string& keyFile) {
  return PrintPublicKey(configPath, keyFile, true);
}

int LeagueCommandPubkey(const std::string& configPath, const std::string& keyFile) {
  return PrintPublicKey(configPath, keyFile, false);
}

int LeagueCommandRun(const std::string& configPath) {
  LeagueConfig config;
  LeagueKeyPair key;
  if (!Prepare(configPath, config, key)) return 1;
  LeagueRunReport report;
  std::string fault;
  if (!LeagueRunPass(config, key, report, fault)) {
    std::fprintf(stderr, "tazvik-league: %s\n", fault.c_str());
    return 1;
  }
  std::printf("league %s: %d taken, %d quarantined, %d of other leagues left; standings %s\n", config.id.c_str(),
              report.taken, report.refused, report.others, report.standingsWritten ? "written" : "unchanged");
  for (const std::string& s : report.sent) std::printf("sent %s\n", s.c_str());
  for (const std::string& m : report.mail) std::printf("mail: %s\n", m.c_str());
  return 0;
}

// Seconds since 1970 as "YYYY-MM-DD HH:MM UTC" (days to a civil date).
static std::string UtcText(int64_t t) {
  int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  int64_t secs = t - days * 86400;
  int64_t z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9, y = yoe + era * 400 + (m <= 2);
  char out[160];
  std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld %02lld:%02lld UTC", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(secs / 3600),
                static_cast<long long>(secs % 3600 / 60));
  return out;
}

// A sequence is never below its sender's clock: one well ahead of this
// clock came from a clock that ran ahead, and the sender can only go on
// above it.
static std::string AheadOfClock(uint64_t sequence, int64_t created, int64_t now) {
  const int64_t day = 86400;
  if (sequence <= static_cast<uint64_t>(std::max<int64_t>(now, 0) + day) && created <= now + day) return "";
  return " (ahead of this clock: it came from a clock that ran ahead)";
}

// This BBS's sequences, and what keeps them from going on when anything
// does: the ceiling, or a hub (or its bundles) ahead of this BBS's state.
static void PrintSequences(const LeagueConfig& config, const LeagueState& state, const std::string& stateDir,
                           bool haveBundle, const std::vector<uint8_t>& bundleBytes) {
  const int64_t now = OsUnixTime();
  LeagueScores mine;
  const uint64_t kept = LastOwn(In(stateDir, kOwnFile), mine) ? mine.sequence : 0;
  const uint64_t last = LeagueOwnLast(state, kept);
  uint64_t next = 0;
  std::string why;
  std::printf("this BBS's packet: sequence %llu%s\n", static_cast<unsigned long long>(kept),
              kept > kLeagueSequenceMax ? " (above the highest a packet may carry: no BBS takes it; the next goes "
                                          "by the clock)"
                                        : AheadOfClock(kept, 0, now).c_str());
  if (!LeagueNextSequence(last, now, next, why)) {
    std::printf("  no packet can follow: %s; a new key (every member then runs tazvik-league trust) starts afresh\n",
                why.c_str());
  } else if (last > kept) {
    auto held = state.held.find(config.address);
    std::string from = held != state.held.end() && held->second.scores.sequence == last
                           ? " from " + UtcText(held->second.scores.created)
                           : "";
    std::printf("  the %s holds sequence %llu%s, ahead of this BBS's: the next packet goes on above it\n",
                config.isHub ? "last bundle" : "hub", static_cast<unsigned long long>(last), from.c_str());
  }
  LeagueBundle b;
  std::string ignored;
  if (haveBundle && LeagueBundleDecode(bundleBytes.data(), bundleBytes.size(), b, ignored)) {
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

std::string LeagueTerminalText(const std::string& cp437) {
  std::string out;
  size_t from = 0;
  while (from < cp437.size()) {
    size_t end = cp437.find("\r\n", from);
    if (end == std::string::npos) end = cp437.size();
    std::string line;
    for (size_t i = from; i < end; i++) {
      if (!TextIsControl(static_cast<uint8_t>(cp437[i]))) line += cp437[i];
    }
    out += ConsoleUtf8(reinterpret_cast<const uint8_t*>(line.data()), line.size()) + "\n";
    from = end + 2;
  }
  return out;
}

std::string LeagueStatusMember(const LeagueRosterMember& member, const std::string& heard) {
  const Text30 bbs = TextPrintable(member.bbs);
  std::string address = LeagueAddressText(member.address);
  address.resize(std::max<size_t>(address.size(), 16), ' ');
  return "  " + address + " " + ConsoleUtf8(bbs.ch, bbs.len) +
         std::string(static_cast<size_t>(Text30::Capacity() - bbs.len), ' ') + " " + LeagueTerminalText(heard);
}

int LeagueCommandStatus(const std::string& configPath) {
  LeagueConfig config;
  LeagueKeyPair key;
  if (!Prepare(configPath, config, key)) return 1;
  const std::string stateDir = In(config.doorDir, kStateDir);
  LeagueState state;
  std::vector<uint8_t> bundle;
  LeagueBundle before;
  bool have = false;
  std::string fault;
  if (!LoadState(config, key, stateDir, state, bundle, have, before, fault)) {
    std::fprintf(stderr, "tazvik-league: %s\n", fault.c_str());
    return 1;
  }
  std::printf("league %s, %s, this BBS %s (%s)\n", config.id.c_str(),
              state.season ? ("season " + std::to_string(state.season)).c_str() : "no bundle from the hub yet",
              LeagueAddressText(config.address).c_str(),
              config.isHub ? "the hub" : ("a member; hub " + LeagueAddressText(config.hub)).c_str());
  PrintSequences(config, state, stateDir, have, bundle);
  std::printf("\nmembers:\n");
  for (const LeagueRosterMember& m : state.roster) {
    auto held = state.held.find(m.address);
    std::string heard = held == state.held.end()
                            ? "not heard from"
                            : "last heard " + UtcText(held->second.scores.created) + ", sequence " +
                                  std::to_string(held->second.scores.sequence);
    if (held != state.held.end()) {
      heard += AheadOfClock(held->second.scores.sequence, held->second.scores.created, OsUnixTime());
    }
    std::printf("%s", LeagueStatusMember(m, heard).c_str());
  }
  if (state.season > 0) {
    LeagueStandings standings;
    LeagueStandingsCompute(state, standings);
    std::printf("\n%s", LeagueTerminalText(LeagueStandingsText(standings)).c_str());
  }
  return 0;
}
