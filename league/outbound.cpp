// BinkleyTerm-style outbound: flow files changed under the node's .bsy.
#include "league/outbound.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "sys/dir.h"
#include "sys/fileops.h"
#include "sys/os.h"
#include "sys/outfile.h"
#include "sys/wholefile.h"
#include "sys/path.h"

static std::string Hex(int value, int digits) {
  char buf[16];
  snprintf(buf, sizeof buf, "%0*x", digits, static_cast<unsigned>(value));
  return buf;
}

static std::string ZoneDir(const LeagueOutboundConfig& config, int zone) {
  if (zone == config.defaultZone) return config.dir;
  return config.dir + "." + Hex(zone, zone > 0xfff ? 4 : 3);
}

// The node's files without extension.
static std::string NodeBase(const LeagueOutboundConfig& config, const LeagueAddress& node) {
  std::string base = RtPathJoin(ZoneDir(config, node.zone), Hex(node.net, 4) + Hex(node.node, 4));
  if (node.point != 0) base = RtPathJoin(base + ".pnt", Hex(node.point, 8));
  return base;
}

std::string LeagueOutboundFlowPath(const LeagueOutboundConfig& config, const LeagueAddress& node,
                                   LeagueOutboundFlavour flavour) {
  switch (flavour) {
    case kLeagueOutboundHold:
      return NodeBase(config, node) + ".hlo";
    case kLeagueOutboundCrash:
      return NodeBase(config, node) + ".clo";
    case kLeagueOutboundNormal:
      break;
  }
  return NodeBase(config, node) + ".flo";
}

std::string LeagueOutboundBusyPath(const LeagueOutboundConfig& config, const LeagueAddress& node) {
  return NodeBase(config, node) + ".bsy";
}

static std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A flow line's file: the line without its CR and its prefix character
// (^ delete after sending, # truncate, ~ skip, @ keep).
static std::string ListedPath(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.empty() && (line[0] == '^' || line[0] == '#' || line[0] == '~' || line[0] == '@')) line.erase(0, 1);
  return line;
}

static std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

static std::vector<std::string> ListedIn(const std::string& flowText) {
  std::vector<std::string> listed;
  for (const std::string& line : Lines(flowText)) {
    std::string path = ListedPath(line);
    if (!path.empty()) listed.push_back(path);
  }
  return listed;
}

std::vector<std::string> LeagueOutboundListed(const std::string& flowPath) { return ListedIn(ReadAll(flowPath)); }

// ---- the node's .bsy

// What our .bsy holds: the pid first, as the mailer writes its own, then
// a line that tells ours from another program's.
static const char kBusyMark[] = "tazvik-league";

static std::string BusyText(int pid) { return std::to_string(pid) + "\n" + kBusyMark + "\n"; }

static std::string Contents(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!RtReadRegular(path.c_str(), 64, bytes)) return "";
  return std::string(bytes.begin(), bytes.end());
}

// A .bsy that one of our own passes left when it died: its pid is gone.
static bool OursAndDead(const std::string& text) {
  size_t end = text.find('\n');
  if (end == std::string::npos || end == 0 || end > 9) return false;
  int pid = 0;
  for (size_t i = 0; i < end; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    pid = pid * 10 + (text[i] - '0');
  }
  return text == BusyText(pid) && pid != OsProcessId() && !OsProcessAlive(pid);
}

// Moves a stale .bsy out of the way under a name of our own, so that of
// two takers only one gets it; a lock made fresh meanwhile (younger than
// staleSeconds, or not the dead pass's whose text was seen) is put back.
static bool TakeStale(const std::string& busy, int staleSeconds, const std::string& deadText) {
  std::string aside = busy + "." + std::to_string(OsProcessId()) + ".stale";
  if (!RtMoveFile(busy.c_str(), aside.c_str())) return false;
  bool stale = deadText.empty() ? RtFileAgeSeconds(aside.c_str()) >= staleSeconds : Contents(aside) == deadText;
  if (!stale) {
    RtMoveFile(aside.c_str(), busy.c_str());
    return false;
  }
  return RtRemoveFile(aside.c_str());
}

static LeagueOutboundResult Lock(const LeagueOutboundConfig& config, const LeagueAddress& node, std::string& message) {
  std::string busy = LeagueOutboundBusyPath(config, node);
  if (!RtMakeDirectories(RtDirOf(busy).c_str())) {
    message = "cannot make the outbound directory " + RtDirOf(busy);
    return kLeagueOutboundFailed;
  }
  std::string pid = BusyText(OsProcessId());
  int64_t deadline = OsMonotonicMs() + config.waitMs;
  for (;;) {
    switch (RtCreateExclusive(busy.c_str(), pid.data(), pid.size(), 0666)) {
      case kRtExclusiveMade:
        return kLeagueOutboundQueued;
      case kRtExclusiveFailed:
        message = "cannot create " + busy;
        return kLeagueOutboundFailed;
      case kRtExclusiveExists:
        break;
    }
    // Our own dead pass's lock is taken over at once; another program's,
    // or one without a pid, only once it is old.
    std::string text = Contents(busy);
    if (OursAndDead(text) && TakeStale(busy, config.staleSeconds, text)) continue;
    int64_t age = RtFileAgeSeconds(busy.c_str());
    if (age >= config.staleSeconds && TakeStale(busy, config.staleSeconds, "")) continue;
    if (OsMonotonicMs() >= deadline) {
      message = LeagueAddressText(node) + " is busy (" + busy + " held for over " +
                std::to_string(config.waitMs / 1000) + " s): the packet stays in the spool for the next pass";
      return kLeagueOutboundBusy;
    }
    OsSleep(config.pollMs);
  }
}

static void Unlock(const LeagueOutboundConfig& config, const LeagueAddress& node) {
  RtRemoveFile(LeagueOutboundBusyPath(config, node).c_str());
}

// Appends the lines in one write, after a line end if the file (read as
// old) lacks its last one: another program may have written it.
static bool AppendLines(const std::string& flow, const std::string& old, const std::string& lines) {
  if (lines.empty()) return true;
  std::string text = lines;
  if (!old.empty() && old.back() != '\n') text = "\n" + text;
  // A line lost in a crash would leave its packet unsent for good.
  return RtAppend(flow.c_str(), text.data(), text.size()) && RtSyncFile(flow.c_str()) &&
         RtSyncDirectoryOf(flow.c_str());
}

static std::string LinesFor(const std::vector<std::string>& files, const std::vector<std::string>& listed) {
  std::string lines;
  for (const std::string& file : files) {
    bool known = false;
    for (const std::string& l : listed) known = known || l == file;
    if (!known) lines += "^" + file + "\n";
  }
  return lines;
}

LeagueOutboundResult LeagueOutboundAttach(const LeagueOutboundConfig& config, const LeagueAddress& node,
                                          LeagueOutboundFlavour flavour, const std::vector<std::string>& files,
                                          std::string& message) {
  LeagueOutboundResult locked = Lock(config, node, message);
  if (locked != kLeagueOutboundQueued) return locked;
  std::string flow = LeagueOutboundFlowPath(config, node, flavour);
  std::string old = ReadAll(flow);
  bool ok = AppendLines(flow, old, LinesFor(files, ListedIn(old)));
  Unlock(config, node);
  if (!ok) message = "cannot append to " + flow;
  return ok ? kLeagueOutboundQueued : kLeagueOutboundFailed;
}

LeagueOutboundResult LeagueOutboundPoll(const LeagueOutboundConfig& config, const LeagueAddress& node,
                                        std::string& message) {
  LeagueOutboundResult locked = Lock(config, node, message);
  if (locked != kLeagueOutboundQueued) return locked;
  std::string flow = LeagueOutboundFlowPath(config, node, kLeagueOutboundCrash);
  bool ok = RtAppend(flow.c_str(), "", 0);
  Unlock(config, node);
  if (!ok) message = "cannot make the poll " + flow;
  return ok ? kLeagueOutboundQueued : kLeagueOutboundFailed;
}

LeagueOutboundResult LeagueOutboundReplace(const LeagueOutboundConfig& config, const LeagueAddress& node,
                                           LeagueOutboundFlavour flavour, const std::string& file,
                                           const std::string& samePrefix, std::string& message) {
  LeagueOutboundResult locked = Lock(config, node, message);
  if (locked != kLeagueOutboundQueued) return locked;
  std::string flow = LeagueOutboundFlowPath(config, node, flavour);
  std::string kept;
  std::vector<std::string> keptPaths;
  bool dropped = false;
  std::string old = ReadAll(flow);
  for (const std::string& line : Lines(old)) {
    std::string path = ListedPath(line);
    bool older =
        !samePrefix.empty() && path != file && RtDirOf(path) == RtDirOf(file) && RtBaseName(path).rfind(samePrefix, 0) == 0;
    if (older) {
      RtRemoveFile(path.c_str());
      dropped = true;
      continue;
    }
    kept += line + "\n";
    if (!path.empty()) keptPaths.push_back(path);
  }
  bool ok = true;
  if (dropped) {
    // The one rewrite of a flow file: only while its .bsy is ours.
    kept += LinesFor({file}, keptPaths);
    ok = RtReplaceWholeDurable(flow.c_str(), kept.data(), kept.size());
  } else {
    ok = AppendLines(flow, old, LinesFor({file}, keptPaths));
  }
  Unlock(config, node);
  if (!ok) message = "cannot write " + flow;
  return ok ? kLeagueOutboundQueued : kLeagueOutboundFailed;
}

LeagueOutboundResult LeagueOutboundWithdraw(const LeagueOutboundConfig& config, const LeagueAddress& node,
                                            LeagueOutboundFlavour flavour, const std::string& dir,
                                            std::string& message) {
  std::string flow = LeagueOutboundFlowPath(config, node, flavour);
  if (RtPathKindOf(flow.c_str()) == kRtPathNone) return kLeagueOutboundQueued;
  LeagueOutboundResult locked = Lock(config, node, message);
  if (locked != kLeagueOutboundQueued) return locked;
  std::string kept, old = ReadAll(flow);
  bool dropped = false, others = false;
  for (const std::string& line : Lines(old)) {
    std::string path = ListedPath(line);
    if (!path.empty() && RtDirOf(path) == dir) {
      dropped = true;
      continue;
    }
    kept += line + "\n";
    others = others || !path.empty();
  }
  bool ok = true;
  if (dropped && !others) {
    ok = RtRemoveFile(flow.c_str()) && RtSyncDirectoryOf(flow.c_str());
  } else if (dropped) {
    ok = RtReplaceWholeDurable(flow.c_str(), kept.data(), kept.size());
  }
  Unlock(config, node);
  if (!ok) message = "cannot write " + flow;
  return ok ? kLeagueOutboundQueued : kLeagueOutboundFailed;
}
