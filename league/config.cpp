// league.ini through inih's callback, with the line of every field.
#define INI_HANDLER_LINENO 1
#include "league/config.h"

#include <ini.h>

#include <map>

#include "league/packet.h"
#include "sys/dir.h"
#include "sys/path.h"

struct Field {
  std::string value;
  int line = 0;
};

struct Section {
  std::map<std::string, Field> fields;
  int line = 0;  // its first field
};

struct Parse {
  std::string path;
  std::map<std::string, Section> sections;
  std::vector<std::string> order;  // member sections as they come
  std::string fault;
};

static const char* const kLeagueFields[] = {"id", "address", "bbs", "hub", "hub_key", "key",
                                            "outbound", "inbound", "spool", "season"};
static const char* const kMemberFields[] = {"key", "bbs"};

template <size_t N>
static bool Known(const char* const (&names)[N], const std::string& name) {
  for (const char* n : names) {
    if (name == n) return true;
  }
  return false;
}

static int OnField(void* user, const char* section, const char* name, const char* value, int line) {
  Parse& p = *static_cast<Parse*>(user);
  if (!p.fault.empty()) return 1;
  std::string s = section, n = name;
  auto fail = [&](const std::string& what) {
    p.fault = p.path + ":" + std::to_string(line) + ": " + what;
    return 1;
  };
  if (s.empty()) return fail("\"" + n + "\" before any section (put it under [league])");
  if (s == "league" ? !Known(kLeagueFields, n) : !Known(kMemberFields, n)) {
    return fail("unknown field \"" + n + "\" in [" + s + "]");
  }
  Section& sec = p.sections[s];
  if (sec.fields.count(n)) return fail("\"" + n + "\" given twice in [" + s + "]");
  if (sec.fields.empty()) {
    sec.line = line;
    if (s != "league") p.order.push_back(s);
  }
  sec.fields[n] = Field{value, line};
  return 1;
}

static bool ParseFile(const std::string& path, Parse& p, std::string& fault) {
  p.path = path;
  int result = ini_parse(path.c_str(), OnField, &p);
  if (result == -1) {
    fault = path + ":0: cannot be read";
    return false;
  }
  if (!p.fault.empty()) {
    fault = p.fault;
    return false;
  }
  if (result != 0) {
    fault = path + ":" + std::to_string(result) + ": not an INI line (name = value, [section] or ; comment)";
    return false;
  }
  return true;
}


bool LeagueConfigKeyFile(const std::string& path, std::string& keyFile, std::string& fault) {
  std::string dir = RtDirOf(path);
  keyFile = RtPathJoin(dir, "league.key");
  if (RtPathKindOf(path.c_str()) == kRtPathNone) return true;
  Parse p;
  if (!ParseFile(path, p, fault)) return false;
  auto league = p.sections.find("league");
  if (league == p.sections.end()) return true;
  auto key = league->second.fields.find("key");
  if (key != league->second.fields.end()) keyFile = RtPathJoin(dir, key->second.value);
  return true;
}

// A BBS name as it shows in every standings file: printable ASCII.
static bool BbsName(const std::string& text, Text30& out) {
  if (text.empty() || text.size() > static_cast<size_t>(kLeagueBbsMax)) return false;
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  out = Text30(text.c_str());
  return true;
}

bool LeagueConfigRead(const std::string& path, LeagueConfig& c, std::string& fault) {
  Parse p;
  if (!ParseFile(path, p, fault)) return false;
  c = LeagueConfig{};
  c.path = path;
  c.doorDir = RtDirOf(path);
  auto leagueIt = p.sections.find("league");
  if (leagueIt == p.sections.end()) {
    fault = path + ":1: no [league] section";
    return false;
  }
  const Section& league = leagueIt->second;
  auto at = [&](const Field& f, const std::string& what) {
    fault = path + ":" + std::to_string(f.line) + ": " + what;
    return false;
  };
  auto need = [&](const char* name, const Field*& f) {
    auto it = league.fields.find(name);
    if (it == league.fields.end() || it->second.value.empty()) {
      fault = path + ":" + std::to_string(it == league.fields.end() ? league.line : it->second.line) +
              ": [league] needs \"" + name + "\"";
      return false;
    }
    f = &it->second;
    return true;
  };
  const Field *id, *address, *bbs, *hub, *key, *outbound, *inbound, *spool;
  if (!need("id", id) || !need("address", address) || !need("bbs", bbs) || !need("hub", hub) ||
      !need("key", key) || !need("outbound", outbound) || !need("inbound", inbound) || !need("spool", spool)) {
    return false;
  }
  if (!LeagueIdValid(id->value)) return at(*id, "id \"" + id->value + "\": 1 to 8 letters and digits");
  c.id = id->value;
  if (!LeagueAddressParse(address->value, c.address)) {
    return at(*address, "address \"" + address->value + "\": not an FTN address zone:net/node[.point]");
  }
  if (!LeagueAddressParse(hub->value, c.hub)) {
    return at(*hub, "hub \"" + hub->value + "\": not an FTN address zone:net/node[.point]");
  }
  if (!BbsName(bbs->value, c.bbs)) return at(*bbs, "bbs: 1 to 30 printable ASCII characters");
  c.isHub = c.address == c.hub;
  c.keyFile = RtPathJoin(c.doorDir, key->value);
  c.keyLine = key->line;
  c.outbound = RtPathJoin(c.doorDir, outbound->value);
  c.inbound = RtPathJoin(c.doorDir, inbound->value);
  c.spool = RtPathJoin(c.doorDir, spool->value);

  auto hubKey = league.fields.find("hub_key");
  auto season = league.fields.find("season");
  if (c.isHub) {
    if (hubKey != league.fields.end()) return at(hubKey->second, "hub_key: only members name the hub's key");
    const Field* s;
    if (!need("season", s)) return false;
    char* end = nullptr;
    unsigned long n = strtoul(s->value.c_str(), &end, 10);
    if (s->value[0] < '0' || s->value[0] > '9' || *end || n < 1 || n > 2147483647UL) {
      return at(*s, "season \"" + s->value + "\": a number from 1");
    }
    c.season = static_cast<uint32_t>(n);
  } else {
    const Field* k;
    if (!need("hub_key", k)) return false;
    if (!LeagueKeyParse(k->value, c.hubKey)) return at(*k, "hub_key: not a public key (64 hexadecimal digits)");
    if (season != league.fields.end()) return at(season->second, "season: only the hub sets the season");
    if (!p.order.empty()) {
      const Section& first = p.sections[p.order.front()];
      fault = path + ":" + std::to_string(first.line) + ": [" + p.order.front() +
              "]: only the hub lists members (this BBS's address is not the hub's)";
      return false;
    }
  }
  for (const std::string& name : p.order) {
    const Section& sec = p.sections[name];
    LeagueMemberConfig m;
    m.line = sec.line;
    if (!LeagueAddressParse(name, m.address)) {
      fault = path + ":" + std::to_string(sec.line) + ": [" + name + "]: not an FTN address zone:net/node[.point]";
      return false;
    }
    if (m.address == c.address) {
      fault = path + ":" + std::to_string(sec.line) + ": [" + name + "]: the hub itself is no member section";
      return false;
    }
    for (const char* f : kMemberFields) {
      if (!sec.fields.count(f)) {
        fault = path + ":" + std::to_string(sec.line) + ": [" + name + "] needs \"" + f + "\"";
        return false;
      }
    }
    const Field& mk = sec.fields.at("key");
    if (!LeagueKeyParse(mk.value, m.key)) return at(mk, "[" + name + "] key: not a public key (64 hexadecimal digits)");
    const Field& mb = sec.fields.at("bbs");
    if (!BbsName(mb.value, m.bbs)) return at(mb, "[" + name + "] bbs: 1 to 30 printable ASCII characters");
    for (const LeagueMemberConfig& other : c.members) {
      if (other.address == m.address) {
        fault = path + ":" + std::to_string(sec.line) + ": [" + name + "] is the same address as the section at line " +
                std::to_string(other.line);
        return false;
      }
    }
    c.members.push_back(m);
  }
  if (c.members.size() + 1 > static_cast<size_t>(kLeagueMaxMembers)) {
    fault = path + ":" + std::to_string(c.members.back().line) + ": more than " +
            std::to_string(kLeagueMaxMembers - 1) + " members";
    return false;
  }
  return true;
}
