// League packets picked out of the mailer's inbound.
#include "league/inbound.h"

#include <algorithm>

#include "sys/dir.h"
#include "sys/path.h"

static constexpr const char* kSuffix = ".tzl";
static constexpr int kMaxCopy = 99999;

static bool PlainChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

bool LeagueInboundIsPacket(const std::string& fileName, const std::string& prefix, std::string& name, int& copy) {
  std::string base = fileName;
  int n = 0;
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot + 1 < base.size() &&
      std::all_of(base.begin() + static_cast<long>(dot) + 1, base.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (base.size() - dot - 1 > 5 || base[dot + 1] == '0') return false;
    n = std::stoi(base.substr(dot + 1));
    if (n > kMaxCopy) return false;
    base.erase(dot);
  }
  size_t suffix = std::char_traits<char>::length(kSuffix);
  if (base.size() <= prefix.size() + suffix || base.compare(0, prefix.size(), prefix) != 0 ||
      base.compare(base.size() - suffix, suffix, kSuffix) != 0)
    return false;
  if (!std::all_of(base.begin(), base.end(), PlainChar)) return false;
  name = base;
  copy = n;
  return true;
}

struct Scan {
  const std::string* dir;
  const std::string* prefix;
  std::vector<LeagueInboundPacket>* found;
};

static void Each(const char* entry, void* context) {
  Scan& scan = *static_cast<Scan*>(context);
  LeagueInboundPacket packet;
  if (!LeagueInboundIsPacket(entry, *scan.prefix, packet.name, packet.copy)) return;
  packet.path = RtPathJoin(*scan.dir, entry);
  if (RtPathKindOf(packet.path.c_str()) != kRtPathFile) return;
  scan.found->push_back(packet);
}

std::vector<LeagueInboundPacket> LeagueInboundList(const std::string& dir, const std::string& prefix) {
  std::vector<LeagueInboundPacket> found;
  Scan scan{&dir, &prefix, &found};
  RtListDirectory(dir.c_str(), Each, &scan);
  std::sort(found.begin(), found.end(), [](const LeagueInboundPacket& a, const LeagueInboundPacket& b) {
    return a.name != b.name ? a.name < b.name : a.copy < b.copy;
  });
  return found;
}
