// The league's packets queued in the mailer's outbound.
#include "league/mail.h"

#include <algorithm>

#include "league/inbound.h"
#include "sys/fileops.h"
#include "sys/wholefile.h"

OutboundConfig LeagueMailOutbound(const LeagueConfig& config) {
  OutboundConfig out;
  out.dir = config.outbound;
  out.defaultZone = config.address.zone;
  return out;
}

static std::string MemberDir(const LeagueConfig& config, const LeagueAddress& member) {
  return LeaguePathIn(config.spool, "to-" + LeagueAddressFileName(member));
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
  std::string path = LeaguePathIn(config.spool, name);
  if (!RtMakeDirectories(config.spool.c_str(), 0777) || !RtReplaceWhole(path.c_str(), bytes.data(), bytes.size()))
    return false;
  if (!config.isHub) return true;
  // The hub's bundle: one more name for it in each member's directory, so
  // a thousand members cost a thousand links, not a thousand copies.
  bool ok = true;
  for (const LeagueMemberConfig& m : config.members) {
    std::string dir = MemberDir(config, m.address), copy = LeaguePathIn(dir, name);
    ok = RtMakeDirectories(dir.c_str(), 0777) &&
         (RtLinkFile(path.c_str(), copy.c_str()) || RtReplaceWhole(copy.c_str(), bytes.data(), bytes.size())) && ok;
  }
  RtRemoveFile(path.c_str());
  return ok;
}

static void Note(std::vector<std::string>& notes, OutboundResult result, const std::string& message) {
  if (result != kOutboundQueued) notes.push_back(message);
}

void LeagueMailQueue(const LeagueConfig& config, const OutboundConfig& outbound, std::vector<std::string>& notes) {
  std::string message;
  if (!config.isHub) {
    std::vector<std::string> own;
    for (const InboundPacket& p : InboundList(config.spool, OwnStem(config)))
      if (p.copy == 0) own.push_back(p.path);
    OutboundResult r = kOutboundQueued;
    if (!own.empty()) r = OutboundAttach(outbound, config.hub, kOutboundNormal, own, message);
    Note(notes, r, message);
    // Every pass, even with nothing to send: the hub's bundle is hold mail
    // that comes only on a call, and the mailer's daemon calls on a poll.
    // A node held busy now is in a call already.
    if (r != kOutboundBusy) Note(notes, OutboundPoll(outbound, config.hub, message), message);
    return;
  }
  for (const LeagueMemberConfig& m : config.members) {
    std::vector<std::string> listed = OutboundListed(OutboundFlowPath(outbound, m.address, kOutboundHold));
    std::vector<InboundPacket> bundles = InboundList(MemberDir(config, m.address), BundleStem(config));
    const InboundPacket* newest = nullptr;
    for (const InboundPacket& b : bundles)
      if (b.copy == 0 && (!newest || SequenceOf(b.name) > SequenceOf(newest->name))) newest = &b;
    if (!newest) continue;
    // Already queued and alone: nothing to change, no lock to take.
    if (bundles.size() == 1 && !listed.empty() && std::count(listed.begin(), listed.end(), newest->path) > 0) continue;
    OutboundResult r = OutboundReplace(outbound, m.address, kOutboundHold, newest->path, BundleStem(config), message);
    Note(notes, r, message);
    if (r != kOutboundQueued) continue;
    // Older ones that a busy pass left unqueued: no flow file names them.
    for (const InboundPacket& b : bundles)
      if (&b != newest) RtRemoveFile(b.path.c_str());
  }
}
