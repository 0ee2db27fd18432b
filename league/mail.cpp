// The league's packets queued in the mailer's outbound.
#include "league/mail.h"

#include <algorithm>

#include "league/inbound.h"
#include "sys/dir.h"
#include "sys/fileops.h"
#include "sys/wholefile.h"
#include "sys/path.h"

LeagueOutboundConfig LeagueMailOutbound(const LeagueConfig& config) {
  LeagueOutboundConfig out;
  out.dir = config.outbound;
  out.defaultZone = config.address.zone;
  return out;
}

static std::string MemberDir(const LeagueConfig& config, const LeagueAddress& member) {
  return RtPathJoin(config.spool, "to-" + LeagueAddressFileName(member));
}

// A member's own packets, and the hub's bundles, carry their sequence
// last: "<stem><sequence>.tzl".
static uint64_t SequenceOf(const std::string& name) {
  size_t end = name.size() - 4, start = name.rfind('-', end);
  if (start == std::string::npos || start + 1 >= end || end - start - 1 > 19) return 0;
  uint64_t n = 0;
  for (size_t i = start + 1; i < end; i++) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  return n;
}

static std::string OwnStem(const LeagueConfig& config) {
  return config.id + "-" + LeagueAddressFileName(config.address) + "-";
}

static std::string BundleStem(const LeagueConfig& config) { return config.id + "-hub-"; }

bool LeagueMailWrite(const LeagueConfig& config, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = RtPathJoin(config.spool, name);
  if (!RtMakeDirectories(config.spool.c_str()) ||
      !RtReplaceWholeDurable(path.c_str(), bytes.data(), bytes.size()))
    return false;
  if (!config.isHub) return true;
  // The hub's bundle: one more name for it in each member's directory, so
  // a thousand members cost a thousand links, not a thousand copies.
  bool ok = true;
  std::vector<std::string> made;
  for (const LeagueMemberConfig& m : config.members) {
    std::string dir = MemberDir(config, m.address), copy = RtPathJoin(dir, name);
    ok = RtMakeDirectories(dir.c_str()) &&
         (RtLinkFile(path.c_str(), copy.c_str()) || RtReplaceWholeDurable(copy.c_str(), bytes.data(), bytes.size())) &&
         RtSyncDirectoryOf(copy.c_str());
    if (!ok) break;
    made.push_back(copy);
  }
  // A bundle some members would get and others not: none get it.
  if (!ok)
    for (const std::string& copy : made) RtRemoveFile(copy.c_str());
  RtRemoveFile(path.c_str());
  return ok;
}

void LeagueMailWithdraw(const LeagueConfig& config, const LeagueOutboundConfig& outbound, const std::string& name) {
  if (!config.isHub) {
    std::string path = RtPathJoin(config.spool, name);
    std::vector<std::string> listed =
        LeagueOutboundListed(LeagueOutboundFlowPath(outbound, config.hub, kLeagueOutboundNormal));
    if (std::count(listed.begin(), listed.end(), path) == 0) RtRemoveFile(path.c_str());
    return;
  }
  for (const LeagueMemberConfig& m : config.members) {
    std::string path = RtPathJoin(MemberDir(config, m.address), name);
    std::vector<std::string> listed =
        LeagueOutboundListed(LeagueOutboundFlowPath(outbound, m.address, kLeagueOutboundHold));
    if (std::count(listed.begin(), listed.end(), path) == 0) RtRemoveFile(path.c_str());
  }
}

static void Note(std::vector<std::string>& notes, LeagueOutboundResult result, const std::string& message) {
  if (result != kLeagueOutboundQueued) notes.push_back(message);
}

bool LeagueMailQueue(const LeagueConfig& config, const LeagueOutboundConfig& outbound,
                     std::vector<std::string>& notes) {
  std::string message;
  if (!config.isHub) {
    std::vector<std::string> own;
    for (const LeagueInboundPacket& p : LeagueInboundList(config.spool, OwnStem(config)))
      if (p.copy == 0) own.push_back(p.path);
    LeagueOutboundResult r = kLeagueOutboundQueued;
    if (!own.empty()) r = LeagueOutboundAttach(outbound, config.hub, kLeagueOutboundNormal, own, message);
    Note(notes, r, message);
    // Every pass, even with nothing to send: the hub's bundle is hold mail
    // that comes only on a call, and the mailer's daemon calls on a poll.
    // A node held busy now is in a call already.
    if (r != kLeagueOutboundBusy) Note(notes, LeagueOutboundPoll(outbound, config.hub, message), message);
    return r != kLeagueOutboundFailed;
  }
  bool ok = true;
  for (const LeagueMemberConfig& m : config.members) {
    std::vector<std::string> listed =
        LeagueOutboundListed(LeagueOutboundFlowPath(outbound, m.address, kLeagueOutboundHold));
    std::vector<LeagueInboundPacket> bundles = LeagueInboundList(MemberDir(config, m.address), BundleStem(config));
    const LeagueInboundPacket* newest = nullptr;
    for (const LeagueInboundPacket& b : bundles)
      if (b.copy == 0 && (!newest || SequenceOf(b.name) > SequenceOf(newest->name))) newest = &b;
    if (!newest) continue;
    // Already queued and alone: nothing to change, no lock to take.
    if (bundles.size() == 1 && !listed.empty() && std::count(listed.begin(), listed.end(), newest->path) > 0) continue;
    LeagueOutboundResult r =
        LeagueOutboundReplace(outbound, m.address, kLeagueOutboundHold, newest->path, BundleStem(config), message);
    Note(notes, r, message);
    ok = ok && r != kLeagueOutboundFailed;
    if (r != kLeagueOutboundQueued) continue;
    // Older ones that a busy pass left unqueued: no flow file names them.
    for (const LeagueInboundPacket& b : bundles)
      if (&b != newest) RtRemoveFile(b.path.c_str());
  }
  return ok;
}

// "77-1-2-0" back to its address; false for any other name.
static bool AddressOfFileName(const std::string& text, LeagueAddress& out) {
  int part[4] = {}, n = 0;
  size_t at = 0;
  for (; n < 4 && at <= text.size(); n++) {
    size_t end = text.find('-', at);
    if (end == std::string::npos) end = text.size();
    if (end == at || end - at > 5) return false;
    for (size_t i = at; i < end; i++) {
      if (text[i] < '0' || text[i] > '9') return false;
      part[n] = part[n] * 10 + (text[i] - '0');
    }
    at = end + 1;
  }
  if (n != 4 || at != text.size() + 1 || part[0] > 65535 || part[1] > 65535 || part[2] > 65535 || part[3] > 65535)
    return false;
  out = LeagueAddress{static_cast<uint16_t>(part[0]), static_cast<uint16_t>(part[1]), static_cast<uint16_t>(part[2]),
                      static_cast<uint16_t>(part[3])};
  return LeagueAddressFileName(out) == text;
}

static void EachEntry(const char* name, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(name);
}

static std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  RtListDirectory(dir.c_str(), EachEntry, &names);
  std::sort(names.begin(), names.end());
  return names;
}

void LeagueMailForget(const LeagueConfig& config, const LeagueOutboundConfig& outbound,
                      std::vector<std::string>& notes) {
  if (!config.isHub) return;
  for (const std::string& entry : Entries(config.spool)) {
    LeagueAddress node;
    if (entry.rfind("to-", 0) != 0 || !AddressOfFileName(entry.substr(3), node)) continue;
    bool member = false;
    for (const LeagueMemberConfig& m : config.members) member = member || m.address == node;
    std::string dir = RtPathJoin(config.spool, entry);
    if (member || RtPathKindOf(dir.c_str()) != kRtPathDirectory) continue;
    std::string message;
    LeagueOutboundResult r = LeagueOutboundWithdraw(outbound, node, kLeagueOutboundHold, dir, message);
    if (r != kLeagueOutboundQueued) {
      notes.push_back(message);
      continue;
    }
    // Only the bundles (and their temporary files) that the league made.
    for (const std::string& name : Entries(dir)) {
      std::string packet;
      int copy = 0;
      bool temp = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 &&
                  name.rfind(BundleStem(config), 0) == 0;
      if (temp || LeagueInboundIsPacket(name, BundleStem(config), packet, copy))
        RtRemoveFile(RtPathJoin(dir, name).c_str());
    }
    if (!RtRemoveDirectory(dir.c_str())) notes.push_back(dir + ": left, since it holds files the league did not make");
  }
}
