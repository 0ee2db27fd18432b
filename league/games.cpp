// The league's games on disk: the hub's records, its claims, the earlier
// versions heard, and the door's shelf of the league's games.
#define INI_HANDLER_LINENO 1
#include "league/games.h"

#include <ini.h>

#include <algorithm>
#include <charconv>

#include "league/kept.h"
#include "sys/dir.h"
#include "sys/fileops.h"
#include "sys/path.h"
#include "sys/wholefile.h"

// Keeps games as files named by the digest of their bytes, so a name can be checked against its
// content and an equal record need not be written twice. The hub's store is filled by
// LeagueGamesKeep, read by LeagueGamesFind and thinned by LeagueGamesSweep. Beside it stand two
// small text files, each rewritten whole: claims.ini, where one bad line fails the read, and
// earlier.ini, where bad lines are skipped. LeagueGamesShelve brings the door's directory of
// levels and records to exactly the set it is given.
static std::string Hex(const Digest& digest) {
  char hex[kDigestHexLength + 1];
  DigestHex(digest, hex);
  return hex;
}

static std::string RecordsDir(const LeagueConfig& config) {
  return RtPathJoin(RtPathJoin(config.doorDir, kLeagueStateDir), kLeagueRecordsDir);
}

// "<64 hex digits>.tzr": the digest it is named by.
static bool RecordName(const std::string& name, Digest& digest) {
  // sizeof counts the closing zero, hence the 1 taken off: ".tzr" is 4 characters.
  const size_t suffix = sizeof ".tzr" - 1;
  return name.size() == kDigestHexLength + suffix && name.compare(kDigestHexLength, suffix, ".tzr") == 0 &&
         name.find_first_not_of("0123456789abcdef") == kDigestHexLength &&
         DigestParseHex(name.data(), kDigestHexLength, digest);
}

static void EachName(const char* name, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(name);
}

// The names are gathered in full before a caller removes files, so no removal happens while the
// directory is being listed. Sorting makes the order the same on every system.
static std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  RtListDirectory(dir.c_str(), EachName, &names);
  std::sort(names.begin(), names.end());
  return names;
}

bool LeagueGamesFind(const LeagueConfig& config, const Digest& record, std::vector<uint8_t>& bytes) {
  const std::string path = RtPathJoin(RecordsDir(config), Hex(record) + ".tzr");
  Digest got;
  if (!RtReadRegular(path.c_str(), kLeagueRecordMaxBytes + 1, bytes)) return false;
  // The bytes read are hashed again, so a damaged or misnamed file counts as not found. The buffer
  // may be filled even then; only a true return makes it usable.
  DigestOf(bytes.data(), bytes.size(), got);
  return got == record;
}

// Stops at the first failure and leaves what it has written. A later call passes over the files
// already there and goes on with the rest.
bool LeagueGamesKeep(const LeagueConfig& config, const LeagueRecordMap& records) {
  const std::string dir = RecordsDir(config);
  if (records.empty()) return true;
  if (!RtMakeDirectories(dir.c_str())) return false;
  for (const auto& [digest, bytes] : records) {
    const std::string path = RtPathJoin(dir, Hex(digest) + ".tzr");
    // The name stands for the content, so an existing file is left as it is and its bytes are not
    // compared.
    if (RtPathKindOf(path.c_str()) == kRtPathFile) continue;
    if (!RtReplaceWhole(path.c_str(), bytes.data(), bytes.size())) return false;
  }
  return true;
}

// Only the keys of keep count; the bool beside them is not read. An empty map removes every
// record, while files with other names stay.
void LeagueGamesSweep(const LeagueConfig& config, const std::map<Digest, bool>& keep) {
  const std::string dir = RecordsDir(config);
  for (const std::string& name : Names(dir)) {
    Digest digest;
    if (RecordName(name, digest) && keep.count(digest) == 0) RtRemoveFile(RtPathJoin(dir, name).c_str());
  }
}

// ---- claims.ini -----------------------------------------------------------

struct ClaimsParse {
  std::string path;
  uint32_t season = 0;
  std::map<Digest, LeagueClaim> claims;
  std::string fault;
};

// "claim = <game> <address> <record>": one a line, since no name of a
// line may be as long as a digest.
static bool ClaimLine(const std::string& v, Digest& game, LeagueClaim& claim) {
  // The first and last blank cut the line in three: in "G 77:1/2 R" the address is what lies
  // between. With a single blank both are the same and the line is refused; further blanks end up
  // in the address text, which allows none.
  const size_t first = v.find(' '), last = v.rfind(' ');
  return first != std::string::npos && last != first && DigestParseHex(v.data(), first, game) &&
         LeagueAddressParse(v.substr(first + 1, last - first - 1), claim.by) &&
         DigestParseHex(v.data() + last + 1, v.size() - last - 1, claim.record);
}

// As in OnField, a fault is kept in p.fault and 1 returned, and later lines are passed over.
static int OnClaim(void* user, const char* section, const char* name, const char* value, int line) {
  ClaimsParse& p = *static_cast<ClaimsParse*>(user);
  if (!p.fault.empty()) return 1;
  auto fail = [&](const std::string& what) {
    p.fault = p.path + ":" + std::to_string(line) + ": " + what;
    return 1;
  };
  const std::string s = section, n = name, v = value;
  if (s == "league" && n == "season") {
    // from_chars takes no leading blank or plus sign and reports an overflow; comparing end with
    // the end of the text refuses "3x".
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), p.season);
    if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return fail("season: not a number");
    return 1;
  }
  if (s != "claims" || n != "claim") return fail("unknown field \"" + n + "\" in [" + s + "]");
  Digest game;
  LeagueClaim claim;
  if (!ClaimLine(v, game, claim)) return fail("claim: not a game, an address and a record");
  // emplace does not overwrite, so a second line for one game is seen here instead of silently
  // changing who claimed it.
  if (!p.claims.emplace(game, claim).second) return fail("the same game claimed twice");
  return 1;
}

// A missing file is a success with no claims, as in a league's first pass. On a fault the map
// stays empty too, so the return value alone tells the two apart.
bool LeagueClaimsRead(const std::string& path, uint32_t season, std::map<Digest, LeagueClaim>& claims,
                      std::string& fault) {
  claims.clear();
  if (RtPathKindOf(path.c_str()) == kRtPathNone) return true;
  ClaimsParse p;
  p.path = path;
  const int result = ini_parse(path.c_str(), OnClaim, &p);
  if (p.fault.empty() && result != 0) p.fault = path + ":" + std::to_string(result) + ": not a line of this file";
  if (!p.fault.empty()) {
    fault = p.fault;
    return false;
  }
  // Claims of another season are dropped without a fault: a file of season 3 read for season 4
  // gives none, and the new season starts empty.
  if (p.season == season) claims = std::move(p.claims);
  return true;
}

bool LeagueClaimsWrite(const std::string& path, uint32_t season, const std::map<Digest, LeagueClaim>& claims) {
  std::string text =
      "; tazvik-league: the games taken this season, each as its identity, the\n"
      "; BBS whose entry claimed it first and that entry's record. The same\n"
      "; game claimed again counts for nobody else.\n\n[league]\nseason = " +
      std::to_string(season) + "\n\n[claims]\n";
  // Written in the map's order, so the same claims give the same text.
  for (const auto& [game, claim] : claims) {
    text += "claim = " + Hex(game) + " " + LeagueAddressText(claim.by) + " " + Hex(claim.record) + "\n";
  }
  return RtReplaceWholeDurable(path.c_str(), text.data(), text.size());
}

// ---- earlier.ini ----------------------------------------------------------

static int OnEarlier(void* user, const char* section, const char* name, const char* value, int) {
  // Nothing in this file is a fault: a section that is no address, an unknown name or a bad number
  // is skipped, and 1 is returned all the same.
  LeagueEarlierMap& earlier = *static_cast<LeagueEarlierMap*>(user);
  LeagueAddress address;
  if (!LeagueAddressParse(section, address)) return 1;
  const std::string n = name, v = value;
  int64_t number = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
  if (ec != std::errc() || end != v.data() + v.size()) return 1;
  // The range keeps the cast to 16 bits exact. A version outside it is not stored, which leaves 0
  // for LeagueEarlierRead to drop.
  if (n == "version" && number > 0 && number < 65536) earlier[address].version = static_cast<uint16_t>(number);
  if (n == "last") earlier[address].last = number;
  return 1;
}

LeagueEarlierMap LeagueEarlierRead(const std::string& path) {
  LeagueEarlierMap earlier;
  if (RtPathKindOf(path.c_str()) == kRtPathFile) ini_parse(path.c_str(), OnEarlier, &earlier);
  // An entry with only a last time has version 0 and goes. erase returns the next entry, so the
  // loop steps on only when it keeps one.
  for (auto it = earlier.begin(); it != earlier.end();) it = it->second.version == 0 ? earlier.erase(it) : std::next(it);
  return earlier;
}

bool LeagueEarlierWrite(const std::string& path, const LeagueEarlierMap& earlier) {
  // With nobody to name the file is removed, and its absence already counts as success.
  if (earlier.empty()) return RtPathKindOf(path.c_str()) == kRtPathNone || RtRemoveFile(path.c_str());
  std::string text = "; tazvik-league: the BBSes whose last packet was of an earlier format version\n";
  for (const auto& [address, e] : earlier) {
    text += "\n[" + LeagueAddressText(address) + "]\nversion = " + std::to_string(e.version) +
            "\nlast = " + std::to_string(e.last) + "\n";
  }
  return RtReplaceWhole(path.c_str(), text.data(), text.size());
}

// ---- league-games/ --------------------------------------------------------

// Replaced only when it differs: the door may be reading it.
static bool Shelve(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> there;
  // One byte more than wanted is asked for, so a longer file that begins with the same bytes
  // cannot pass as equal.
  if (RtReadRegular(path.c_str(), bytes.size() + 1, there) && there == bytes) return true;
  return RtReplaceWhole(path.c_str(), bytes.data(), bytes.size());
}

// Goes on after a failed write, so one bad file does not hold back the others; the failure shows
// in the return value.
bool LeagueGamesShelve(const LeagueConfig& config, const LeagueLevels& levels,
                       const std::vector<std::vector<uint8_t>>& records) {
  const std::string dir = RtPathJoin(config.doorDir, kLeagueGamesDir);
  if (!RtMakeDirectories(dir.c_str())) return false;
  bool ok = true;
  std::map<std::string, bool> wanted;
  for (size_t i = 0; i < levels.bytes.size(); i++) {
    const std::string name = "Tazvik." + std::to_string(i + 1);
    wanted[name] = true;
    // Shelve stands left of the && so that it runs even when ok is already false.
    ok = Shelve(RtPathJoin(dir, name), levels.bytes[i]) && ok;
  }
  for (const std::vector<uint8_t>& record : records) {
    Digest digest;
    DigestOf(record.data(), record.size(), digest);
    const std::string name = Hex(digest) + ".tzr";
    // Noted whether or not the write worked, so a failed replacement does not get the older file
    // removed below.
    wanted[name] = true;
    ok = Shelve(RtPathJoin(dir, name), record) && ok;
  }
  // Only what the league put there goes: its level files and records.
  for (const std::string& name : Names(dir)) {
    Digest digest;
    // The 7 is the length of "Tazvik.": "Tazvik.12" is a level file, "Tazvik." and "Tazvik.Fam"
    // are not. If the league goes from 12 levels to 10, Tazvik.11 and Tazvik.12 are removed.
    const bool level = name.rfind("Tazvik.", 0) == 0 && name.size() > 7 &&
                       name.find_first_not_of("0123456789", 7) == std::string::npos;
    if ((level || RecordName(name, digest)) && wanted.count(name) == 0) RtRemoveFile(RtPathJoin(dir, name).c_str());
  }
  return ok;
}
