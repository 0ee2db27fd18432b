// League packets: little-endian integers, length-prefixed texts.
#include "league/packet.h"

#include <cstdio>
#include <cstring>

// ---- writing -------------------------------------------------------------

struct Writer {
  std::vector<uint8_t> out;
  void Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void U8(uint8_t v) { out.push_back(v); }
  void U16(uint16_t v) {
    for (int i = 0; i < 2; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Address(const LeagueAddress& a) {
    U16(a.zone), U16(a.net), U16(a.node), U16(a.point);
  }
  template <int C>
  void Text(const TextN<C>& t) {
    U8(t.len);
    Bytes(t.ch, t.len);
  }
};

static void Head(Writer& w, const std::string& league, LeagueKind kind) {
  w.Bytes(kLeagueMagic, sizeof kLeagueMagic);
  w.U16(kLeagueFormatVersion);
  char id[kLeagueIdMax] = {};
  memcpy(id, league.data(), league.size() < sizeof id ? league.size() : sizeof id);
  w.Bytes(id, sizeof id);
  w.U8(kind);
}

static void Sign(Writer& w, const LeagueKeyPair& pair) {
  uint8_t signature[kLeagueSignatureBytes];
  LeagueSign(pair, w.out.data(), w.out.size(), signature);
  w.Bytes(signature, sizeof signature);
}

static int EntryCount(const LeagueScores& s) {
  return s.count < 0 ? 0 : s.count > kLeagueEntries ? kLeagueEntries : s.count;
}

static void ScoresBody(Writer& w, const LeagueScores& s) {
  w.U32(s.season);
  w.Address(s.sender);
  w.U64(s.sequence);
  w.U64(static_cast<uint64_t>(s.created));
  w.U8(static_cast<uint8_t>(EntryCount(s)));
  for (int i = 0; i < EntryCount(s); i++) {
    w.U32(static_cast<uint32_t>(s.entry[i].score));
    w.Text(s.entry[i].name);
    w.Bytes(s.entry[i].record.bytes, kDigestBytes);
    w.U64(static_cast<uint64_t>(s.entry[i].ended));
  }
}

std::vector<uint8_t> LeagueScoresEncode(const std::string& league, const LeagueScores& scores,
                                        const LeagueKeyPair& pair) {
  Writer w;
  Head(w, league, kLeagueKindScores);
  ScoresBody(w, scores);
  Sign(w, pair);
  return w.out;
}

std::vector<uint8_t> LeagueRecordsEncode(const std::string& league, const LeagueRecords& r,
                                         const LeagueKeyPair& pair) {
  Writer w;
  Head(w, league, kLeagueKindRecords);
  w.U32(r.season);
  w.Address(r.sender);
  w.U64(r.sequence);
  w.U64(static_cast<uint64_t>(r.created));
  w.U8(static_cast<uint8_t>(r.records.size()));
  for (const std::vector<uint8_t>& record : r.records) {
    w.U32(static_cast<uint32_t>(record.size()));
    w.Bytes(record.data(), record.size());
  }
  Sign(w, pair);
  return w.out;
}

std::vector<uint8_t> LeagueBundleEncode(const std::string& league, const LeagueBundle& b,
                                        const LeagueKeyPair& pair) {
  Writer w;
  Head(w, league, kLeagueKindBundle);
  w.U32(b.season);
  w.Address(b.hub);
  w.U64(b.sequence);
  w.U64(static_cast<uint64_t>(b.created));
  w.U64(static_cast<uint64_t>(b.seasonStart));
  w.U32(b.champion.season);
  w.U32(static_cast<uint32_t>(b.champion.score));
  w.Text(b.champion.name);
  w.Text(b.champion.bbs);
  w.U16(static_cast<uint16_t>(b.roster.size()));
  for (const LeagueRosterMember& m : b.roster) {
    w.Address(m.address);
    w.Text(m.bbs);
    w.Bytes(m.key, sizeof m.key);
  }
  w.U16(static_cast<uint16_t>(b.levels.size()));
  for (const std::vector<uint8_t>& level : b.levels) {
    w.U16(static_cast<uint16_t>(level.size()));
    w.Bytes(level.data(), level.size());
  }
  w.U16(static_cast<uint16_t>(b.packets.size()));
  for (size_t i = 0; i < b.packets.size(); i++) {
    const std::vector<uint8_t>& p = b.packets[i];
    w.U32(static_cast<uint32_t>(p.size()));
    w.Bytes(p.data(), p.size());
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& v = i < b.verdicts.size() ? b.verdicts[i] : none;
    w.U8(static_cast<uint8_t>(v.size()));
    w.Bytes(v.data(), v.size());
  }
  w.U8(static_cast<uint8_t>(b.records.size()));
  for (const std::vector<uint8_t>& record : b.records) {
    w.U32(static_cast<uint32_t>(record.size()));
    w.Bytes(record.data(), record.size());
  }
  Sign(w, pair);
  return w.out;
}

// The fullest bundle an honest hub makes stays within the bound: every
// member's packet of fifteen entries with the longest names, their
// verdicts, the standings' records and the levels at their longest.
constexpr size_t kHead = kLeagueHeadBytes + 1;
constexpr size_t kLongestText = 1 + 30;
constexpr size_t kFullScores = kHead + 4 + 8 + 8 + 8 + 1 + kLeagueEntries * (4 + kLongestText + kDigestBytes + 8) +
                               kLeagueSignatureBytes;
constexpr size_t kFullBundle = kHead + 4 + 8 + 8 + 8 + 8 + 4 + 4 + 2 * kLongestText + 2 +
                               kLeagueMaxMembers * (8 + kLongestText + kLeagueKeyBytes) + 2 +
                               kLeagueMaxLevels * (2 + kLeagueLevelMaxBytes) + 2 +
                               kLeagueMaxMembers * (4 + kFullScores + 1 + kLeagueEntries) + 1 +
                               kLeagueEntries * (4 + kLeagueRecordMaxBytes) + kLeagueSignatureBytes;
static_assert(kFullBundle <= kLeagueMaxPacketBytes, "the fullest bundle fits the bound");
static_assert(kLeagueLevelMaxBytes <= UINT16_MAX, "a level's length fits its field");

// ---- reading -------------------------------------------------------------

// Reads within [pos, end); once anything is short, ok turns false and every
// later read yields zeros.
struct Reader {
  const uint8_t* bytes = nullptr;
  size_t end = 0;
  size_t pos = 0;
  bool ok = true;
  bool Take(void* out, size_t n) {
    if (n == 0) return ok;
    if (!ok || n > end - pos) {
      ok = false;
      memset(out, 0, n);
      return false;
    }
    memcpy(out, bytes + pos, n);
    pos += n;
    return true;
  }
  uint64_t Unsigned(int width) {
    uint8_t b[8] = {};
    Take(b, static_cast<size_t>(width));
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; i--) v = (v << 8) | b[i];
    return v;
  }
  uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
  uint64_t U64() { return Unsigned(8); }
  LeagueAddress Address() {
    LeagueAddress a;
    a.zone = U16(), a.net = U16(), a.node = U16(), a.point = U16();
    return a;
  }
  // A text of at most cap bytes; longer is malformed, and so is a control
  // byte: what another BBS writes must never act on a terminal or split a
  // line of the door's files.
  bool Text(Text30& t, int cap, const char* what) {
    uint8_t n = U8();
    if (n > cap) return ok = false;
    t.len = n;
    if (!Take(t.ch, n)) return false;
    for (int i = 0; i < n; i++) {
      if (!TextIsControl(t.ch[i])) continue;
      char hex[8];
      snprintf(hex, sizeof hex, "0x%02X", t.ch[i]);
      fault = std::string("malformed: ") + what + " holding the control byte " + hex;
      return ok = false;
    }
    return true;
  }
  std::string fault;  // a precise reason, when one is known
};

bool LeagueIdValid(const std::string& id) {
  if (id.empty() || id.size() > kLeagueIdMax) return false;
  for (char c : id) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

LeagueLook LeaguePacketLook(const uint8_t* bytes, size_t count, const std::string& league, uint16_t& version) {
  if (count < kLeagueHeadBytes || memcmp(bytes, kLeagueMagic, sizeof kLeagueMagic) != 0) return kLeagueLookOther;
  version = static_cast<uint16_t>(bytes[8] | bytes[9] << 8);
  char id[kLeagueIdMax] = {};
  memcpy(id, league.data(), league.size() < sizeof id ? league.size() : sizeof id);
  if (memcmp(bytes + 10, id, sizeof id) != 0) return kLeagueLookOther;
  return version == kLeagueFormatVersion ? kLeagueLookOurs : kLeagueLookVersion;
}

bool LeaguePacketKind(const uint8_t* bytes, size_t count, LeagueKind& kind) {
  if (count <= kLeagueHeadBytes) return false;
  kind = static_cast<LeagueKind>(bytes[kLeagueHeadBytes]);
  return kind == kLeagueKindScores || kind == kLeagueKindBundle || kind == kLeagueKindRecords;
}

// The body between the head's kind byte and the signature.
static bool OpenBody(const uint8_t* bytes, size_t count, LeagueKind kind, Reader& r, std::string& why) {
  LeagueKind got;
  if (count > kLeagueMaxPacketBytes) {
    why = "larger than any packet (" + std::to_string(count) + " bytes)";
    return false;
  }
  if (count < kLeagueHeadBytes + 1 + kLeagueSignatureBytes || !LeaguePacketKind(bytes, count, got)) {
    why = "malformed: too short or of no known kind";
    return false;
  }
  if (got != kind) {
    why = "malformed: not the kind expected";
    return false;
  }
  r.bytes = bytes;
  r.end = count - kLeagueSignatureBytes;
  r.pos = kLeagueHeadBytes + 1;
  return true;
}

static bool CloseBody(const Reader& r, std::string& why) {
  if (!r.ok) {
    why = r.fault.empty() ? "malformed: cut short or a length out of bounds" : r.fault;
    return false;
  }
  if (r.pos != r.end) {
    why = "malformed: " + std::to_string(r.end - r.pos) + " bytes too many before the signature";
    return false;
  }
  return true;
}

bool LeagueScoresDecode(const uint8_t* bytes, size_t count, LeagueScores& s, std::string& why) {
  Reader r;
  if (!OpenBody(bytes, count, kLeagueKindScores, r, why)) return false;
  s = LeagueScores{};
  s.season = r.U32();
  s.sender = r.Address();
  s.sequence = r.U64();
  s.created = static_cast<int64_t>(r.U64());
  s.count = r.U8();
  if (s.count > kLeagueEntries) {
    why = "malformed: " + std::to_string(s.count) + " entries, at most " + std::to_string(kLeagueEntries);
    return false;
  }
  for (int i = 0; i < s.count && r.ok; i++) {
    s.entry[i].score = static_cast<int32_t>(r.U32());
    r.Text(s.entry[i].name, Text30::Capacity(), ("the name in place " + std::to_string(i + 1)).c_str());
    r.Take(s.entry[i].record.bytes, kDigestBytes);
    s.entry[i].ended = static_cast<int64_t>(r.U64());
  }
  return CloseBody(r, why);
}

// Length-prefixed blobs (a record, a level file), each at most cap bytes.
static void Blobs(Reader& r, size_t count, int lengthWidth, size_t cap, const char* what,
                  std::vector<std::vector<uint8_t>>& out) {
  out.resize(count);
  for (size_t i = 0; i < count && r.ok; i++) {
    uint64_t n = r.Unsigned(lengthWidth);
    if (!r.ok) break;
    if (n > cap) {
      r.fault = "malformed: " + std::string(what) + " " + std::to_string(i + 1) + " of " + std::to_string(n) +
                " bytes, at most " + std::to_string(cap);
      r.ok = false;
      break;
    }
    if (n > r.end - r.pos) {
      r.ok = false;
      break;
    }
    out[i].assign(r.bytes + r.pos, r.bytes + r.pos + n);
    r.pos += n;
  }
}

bool LeagueRecordsDecode(const uint8_t* bytes, size_t count, LeagueRecords& out, std::string& why) {
  Reader r;
  if (!OpenBody(bytes, count, kLeagueKindRecords, r, why)) return false;
  out = LeagueRecords{};
  out.season = r.U32();
  out.sender = r.Address();
  out.sequence = r.U64();
  out.created = static_cast<int64_t>(r.U64());
  size_t records = r.U8();
  if (records > kLeagueEntries) {
    why = "malformed: " + std::to_string(records) + " records, at most " + std::to_string(kLeagueEntries);
    return false;
  }
  Blobs(r, records, 4, kLeagueRecordMaxBytes, "record", out.records);
  return CloseBody(r, why);
}

bool LeagueBundleDecode(const uint8_t* bytes, size_t count, LeagueBundle& b, std::string& why) {
  Reader r;
  if (!OpenBody(bytes, count, kLeagueKindBundle, r, why)) return false;
  b = LeagueBundle{};
  b.season = r.U32();
  b.hub = r.Address();
  b.sequence = r.U64();
  b.created = static_cast<int64_t>(r.U64());
  b.seasonStart = static_cast<int64_t>(r.U64());
  b.champion.season = r.U32();
  b.champion.score = static_cast<int32_t>(r.U32());
  r.Text(b.champion.name, Text30::Capacity(), "the champion's name");
  r.Text(b.champion.bbs, kLeagueBbsMax, "the champion's BBS name");
  size_t members = r.U16();
  if (members > kLeagueMaxMembers) {
    why = "malformed: a roster of " + std::to_string(members) + ", at most " + std::to_string(kLeagueMaxMembers);
    return false;
  }
  b.roster.resize(members);
  for (size_t i = 0; i < members && r.ok; i++) {
    b.roster[i].address = r.Address();
    r.Text(b.roster[i].bbs, kLeagueBbsMax, ("the BBS name of roster entry " + std::to_string(i + 1)).c_str());
    r.Take(b.roster[i].key, kLeagueKeyBytes);
  }
  size_t levels = r.U16();
  if (r.ok && (levels < 1 || levels > kLeagueMaxLevels)) {
    why = "malformed: " + std::to_string(levels) + " levels, 1 to " + std::to_string(kLeagueMaxLevels);
    return false;
  }
  Blobs(r, levels, 2, kLeagueLevelMaxBytes, "level", b.levels);
  size_t packets = r.U16();
  if (packets > members) {
    why = "malformed: " + std::to_string(packets) + " packets for a roster of " + std::to_string(members);
    return false;
  }
  b.packets.resize(packets);
  b.verdicts.resize(packets);
  for (size_t i = 0; i < packets && r.ok; i++) {
    uint32_t n = r.U32();
    if (n > r.end - r.pos) {
      r.ok = false;
      break;
    }
    b.packets[i].assign(bytes + r.pos, bytes + r.pos + n);
    r.pos += n;
    size_t verdicts = r.U8();
    if (verdicts > kLeagueEntries) {
      why = "malformed: " + std::to_string(verdicts) + " verdicts beside packet " + std::to_string(i + 1) +
            ", at most " + std::to_string(kLeagueEntries);
      return false;
    }
    b.verdicts[i].resize(verdicts);
    r.Take(b.verdicts[i].data(), verdicts);
    for (uint8_t v : b.verdicts[i]) {
      if (v >= kLeagueVerdicts) {
        why = "malformed: the verdict " + std::to_string(v) + " beside packet " + std::to_string(i + 1) +
              " is not known";
        return false;
      }
    }
  }
  size_t records = r.U8();
  if (records > kLeagueEntries) {
    why = "malformed: " + std::to_string(records) + " records, at most " + std::to_string(kLeagueEntries);
    return false;
  }
  Blobs(r, records, 4, kLeagueRecordMaxBytes, "record", b.records);
  return CloseBody(r, why);
}

bool LeagueEarlierHead(const uint8_t* bytes, size_t count, LeagueKind& kind, LeagueAddress& sender,
                       uint64_t& sequence) {
  // Version 1's body: kind, season (4), address (8), sequence (8), as now.
  constexpr size_t kAddressAt = kLeagueHeadBytes + 1 + 4;
  if (count < kAddressAt + 16 + kLeagueSignatureBytes || memcmp(bytes, kLeagueMagic, sizeof kLeagueMagic) != 0 ||
      (bytes[8] | bytes[9] << 8) != 1)
    return false;
  Reader r;
  r.bytes = bytes;
  r.end = count;
  r.pos = kLeagueHeadBytes;
  kind = static_cast<LeagueKind>(r.U8());
  if (kind != kLeagueKindScores && kind != kLeagueKindBundle) return false;
  r.pos = kAddressAt;
  sender = r.Address();
  sequence = r.U64();
  return r.ok;
}

bool LeaguePacketVerify(const uint8_t key[kLeagueKeyBytes], const std::vector<uint8_t>& packet) {
  if (packet.size() < kLeagueSignatureBytes) return false;
  size_t signedBytes = packet.size() - kLeagueSignatureBytes;
  return LeagueVerify(key, packet.data(), signedBytes, packet.data() + signedBytes);
}
