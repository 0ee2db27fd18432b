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
#include "sys/os.h"
#include "sys/dir.h"
#include "sys/lock.h"
#include "sys/outfile.h"
#include "sys/textfile.h"
#include "sys/wholefile.h"

static const char kStateDir[] = "league-state";
static const char kQuarantineDir[] = "quarantine";
static const char kLockName[] = "Tazvik-league.lck";
static const char kOwnFile[] = "own.tzl";        // this BBS's last packet
static const char kBundleFile[] = "bundle.tzl";  // the last bundle sent (hub) or taken (member)

static std::string In(const std::string& dir, const std::string& name) { return LeaguePathIn(dir, name); }

// ---- files ---------------------------------------------------------------

// Reads up to limit + 1 bytes (more tells an oversized file); false when it
// cannot be opened.
static bool ReadUpTo(const std::string& path, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  RtFile file;
  if (!RtOpenRead(file, path.c_str())) return false;
  uint8_t block[65536];
  while (out.size() <= limit) {
    int n = RtReadBlock(file, block, static_cast<int>(std::min(sizeof block, limit + 1 - out.size())));
    if (n <= 0) break;
    out.insert(out.end(), block, block + n);
  }
  RtClose(file);
  return true;
}

static bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  return RtReplaceWhole(path.c_str(), bytes.data(), bytes.size());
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
  RtMakeDirectory(dir.c_str());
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

// Own packet's last sequence: the next only grows, by the clock when the
// state is lost.
static uint64_t NextSequence(uint64_t last, int64_t now) {
  uint64_t byClock = now > 0 ? static_cast<uint64_t>(now) : 0;
  return std::max(last + 1, byClock);
}

static uint64_t LastSequence(const std::string& path, LeagueKind kind) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadUpTo(path, kLeagueMaxPacketBytes, bytes)) return 0;
  if (kind == kLeagueKindScores) {
    LeagueScores s;
    return LeagueScoresDecode(bytes.data(), bytes.size(), s, why) ? s.sequence : 0;
  }
  LeagueBundle b;
  return LeagueBundleDecode(bytes.data(), bytes.size(), b, why) ? b.sequence : 0;
}

static bool SameEntries(const LeagueScores& a, const LeagueScores& b) {
  if (a.season != b.season || a.count != b.count) return false;
  for (int i = 0; i < a.count; i++) {
    if (a.entry[i].score != b.entry[i].score || !(a.entry[i].name == b.entry[i].name)) return false;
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

// The pass proper, with the league's lock held by the caller.
static bool RunLocked(const LeagueConfig& config, const LeagueKeyPair& key, const std::string& stateDir,
                      LeagueRunReport& report, std::string& fault) {
  LeagueState state;
  LeagueStateStart(state, config.id, config.address, key.publicKey, config.hub,
                   config.isHub ? key.publicKey : config.hubKey);
  std::vector<uint8_t> lastBundle;
  LeagueBundle before;  // hub: the last bundle sent
  bool haveBefore = ReadUpTo(In(stateDir, kBundleFile), kLeagueMaxPacketBytes, lastBundle);
  if (config.isHub) {
    LeagueStateSetRoster(state, config.season, HubRoster(config, key));
    haveBefore = haveBefore && LeagueHubRestore(state, lastBundle, before);
  } else if (haveBefore) {
    LeagueMemberRestore(state, lastBundle);
  }

  // The inbound: every packet of this league, in name order.
  std::vector<std::string> inbound;
  if (!LeagueListInbound(config, inbound)) Log(config, "inbound " + config.inbound + " cannot be read");
  std::vector<std::string> taken;
  for (const std::string& path : inbound) {
    std::vector<uint8_t> bytes;
    if (!ReadUpTo(path, kLeagueMaxPacketBytes, bytes)) continue;
    uint16_t version = 0;
    if (LeaguePacketLook(bytes.data(), bytes.size(), config.id, version) == kLeagueLookOther) {
      report.others++;
      continue;
    }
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
      Quarantine(config, path, why);
      report.refused++;
    }
  }
  report.changed = report.taken > 0;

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
  own.sequence = NextSequence(LastSequence(ownPath, kLeagueKindScores), now);
  auto held = state.held.find(config.address);
  bool ownNew = !config.isHub || held == state.held.end() || !SameEntries(held->second.scores, own);
  std::vector<uint8_t> ownBytes;
  if (ownNew) {
    ownBytes = LeagueScoresEncode(config.id, own, key);
    if (!Write(ownPath, ownBytes)) {
      fault = ownPath + ": cannot be written";
      return false;
    }
  }
  const std::string stem = config.id + "-";
  if (config.isHub) {
    if (ownNew) {
      LeagueHubTakeOwn(state, own, ownBytes);
      report.changed = true;
    }
    // The bundle is the hub's state too: written whenever anything changed.
    LeagueBundle bundle = LeagueStateBundle(state);
    if (!haveBefore || !SameRoster(before, bundle)) report.changed = true;
    if (report.changed) {
      bundle.sequence = NextSequence(before.sequence, now);
      bundle.created = now;
      std::vector<uint8_t> bytes = LeagueBundleEncode(config.id, bundle, key);
      std::string name = stem + "hub-" + LeagueAddressFileName(config.address) + "-" + std::to_string(bundle.sequence) + ".tzl";
      if (!Write(In(stateDir, kBundleFile), bytes) || !LeagueSendPacket(config, name, bytes)) {
        fault = name + ": the bundle cannot be written";
        return false;
      }
      report.sent.push_back(name);
    }
  } else {
    if (report.taken > 0 && !Write(In(stateDir, kBundleFile), state.bundle)) {
      fault = In(stateDir, kBundleFile) + ": cannot be written";
      return false;
    }
    std::string name = stem + LeagueAddressFileName(config.address) + "-" + std::to_string(own.sequence) + ".tzl";
    if (!LeagueSendPacket(config, name, ownBytes)) {
      fault = In(config.spool, name) + ": cannot be written";
      return false;
    }
    report.sent.push_back(name);
  }

  // The standings, once there is a season to show.
  bool missing = false;
  for (const char* f : {kLeagueAns, kLeagueText, kLeagueHtml, kLeagueDataFile}) {
    missing = missing || RtPathKindOf(In(config.doorDir, f).c_str()) != kRtPathFile;
  }
  if (state.season > 0 && (report.changed || missing)) {
    LeagueStandings standings;
    LeagueStandingsCompute(state, standings);
    if (!LeagueStandingsWriteAll(standings, config.doorDir)) Log(config, "the standings could not all be written");
    report.standingsWritten = true;
  }
  // Only now, with the state kept: a crash before leaves them to be taken again.
  for (const std::string& path : taken) RtRemoveFile(path.c_str());
  // Under the pass's lock: a later bundle is never replaced by an earlier.
  LeagueMailQueue(config, LeagueMailOutbound(config), report.mail);
  for (const std::string& note : report.mail) Log(config, "mail: " + note);
  return true;
}

bool LeagueRunPass(const LeagueConfig& config, const LeagueKeyPair& key, LeagueRunReport& report,
                   std::string& fault) {
  report = LeagueRunReport{};
  const std::string stateDir = In(config.doorDir, kStateDir);
  if (!RtMakeDirectory(stateDir.c_str())) {
    fault = stateDir + ": cannot be made";
    return false;
  }
  RtFileLock lock = RtLock(In(config.doorDir, kLockName).c_str());
  if (lock.fd < 0) {
    fault = In(config.doorDir, kLockName) + ": cannot be locked";
    return false;
  }
  bool ok = RunLocked(config, key, stateDir, report, fault);
  RtUnlock(lock);
  return ok;
}

// ---- the commands ----------------------------------------------------------

static bool Prepare(const std::string& configPath, LeagueConfig& config, LeagueKeyPair& key) {
  std::string fault;
  if (!LeagueKeysStart()) {
    std::fprintf(stderr, "tazvik-league: libsodium cannot start here\n");
    return false;
  }
  if (!LeagueConfigRead(configPath, config, fault)) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return false;
  }
  std::string why;
  if (!LeagueKeyLoad(config.keyFile, key, why)) {
    std::fprintf(stderr, "%s:%d: key: %s\n", config.path.c_str(), config.keyLine, why.c_str());
    return false;
  }
  return true;
}

int LeagueCommandKeygen(const std::string& configPath, const std::string& keyFile) {
  std::string path = keyFile, fault;
  if (path.empty() && !LeagueConfigKeyFile(configPath, path, fault)) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return 1;
  }
  LeagueKeyPair pair;
  std::string why;
  if (!LeagueKeysStart() || !LeagueKeyGenerate(path, pair, why)) {
    std::fprintf(stderr, "tazvik-league: %s\n", why.c_str());
    return 1;
  }
  std::printf("%s\n", LeagueKeyText(pair.publicKey).c_str());
  return 0;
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
  LeagueStateStart(state, config.id, config.address, key.publicKey, config.hub,
                   config.isHub ? key.publicKey : config.hubKey);
  std::vector<uint8_t> bundle;
  LeagueBundle before;
  bool have = ReadUpTo(In(stateDir, kBundleFile), kLeagueMaxPacketBytes, bundle);
  if (config.isHub) {
    LeagueStateSetRoster(state, config.season, HubRoster(config, key));
    if (have) LeagueHubRestore(state, bundle, before);
  } else if (have) {
    LeagueMemberRestore(state, bundle);
  }
  std::printf("league %s, %s, this BBS %s (%s)\n", config.id.c_str(),
              state.season ? ("season " + std::to_string(state.season)).c_str() : "no bundle from the hub yet",
              LeagueAddressText(config.address).c_str(),
              config.isHub ? "the hub" : ("a member; hub " + LeagueAddressText(config.hub)).c_str());
  std::printf("\nmembers:\n");
  for (const LeagueRosterMember& m : state.roster) {
    auto held = state.held.find(m.address);
    std::string heard = held == state.held.end()
                            ? "not heard from"
                            : "last heard " + UtcText(held->second.scores.created) + ", sequence " +
                                  std::to_string(held->second.scores.sequence);
    std::printf("%s", LeagueStatusMember(m, heard).c_str());
  }
  if (state.season > 0) {
    LeagueStandings standings;
    LeagueStandingsCompute(state, standings);
    std::printf("\n%s", LeagueTerminalText(LeagueStandingsText(standings)).c_str());
  }
  return 0;
}
