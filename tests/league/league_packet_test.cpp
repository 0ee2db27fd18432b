// The league packet reader and writer: each kind of packet is written as
// its golden bytes, laid out as docs/league-format.md says, and read back
// from them; what is written reads back the same, the head tells a packet
// of this league from anything else, and every cut, overlong or
// out-of-bounds packet is refused with a reason.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>

#include "league/packet.h"

#include "tests/support/harness.h"
#include "tests/support/league.h"
#include "tests/support/league_layout.h"

namespace {


LeagueScores Scores(int count) {
  LeagueScores s;
  s.season = 3;
  s.sender = LeagueAddress{77, 1, 2, 0};
  s.sequence = 0x0102030405060708ull;
  s.created = 1700000000;
  s.count = count;
  for (int i = 0; i < count; i++) s.entry[i] = LeagueEntry{1000 - i, Text30(std::string(i + 1, 'a' + i).c_str())};
  return s;
}

// ---------------------------------------------------------------- golden packets

// One field of a golden packet, as tests/fixtures/league/*.hex lists it:
// its name in the document and its bytes.
struct Field {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The fields of a golden file: "hex bytes | name" a line, a name on
// consecutive lines one field, "other.hex | name" that file's bytes.
std::vector<Field> GoldenFields(const std::string& file) {
  std::vector<Field> fields;
  for (const std::string& line : SplitLines(ReadFile(std::string(TAZVIK_FIXTURES) + "/league/" + file))) {
    if (line.empty() || line[0] == '#') continue;
    const size_t bar = line.find('|');
    EXPECT_NE(bar, std::string::npos) << file << ": " << line;
    if (bar == std::string::npos) continue;
    const std::string data = Trim(line.substr(0, bar)), name = Trim(line.substr(bar + 1));
    std::vector<uint8_t> bytes;
    if (data.size() > 4 && data.substr(data.size() - 4) == ".hex") {
      for (const Field& f : GoldenFields(data)) bytes.insert(bytes.end(), f.bytes.begin(), f.bytes.end());
    } else {
      for (size_t i = 0; i < data.size(); i += 3) {
        EXPECT_TRUE(i + 1 < data.size() && isxdigit(data[i]) && isxdigit(data[i + 1])) << file << ": " << line;
        bytes.push_back(static_cast<uint8_t>(std::stoi(data.substr(i, 2), nullptr, 16)));
      }
    }
    if (fields.empty() || fields.back().name != name) fields.push_back({name, {}});
    fields.back().bytes.insert(fields.back().bytes.end(), bytes.begin(), bytes.end());
  }
  return fields;
}

std::vector<uint8_t> GoldenBytes(const std::string& file) {
  std::vector<uint8_t> bytes;
  for (const Field& f : GoldenFields(file)) bytes.insert(bytes.end(), f.bytes.begin(), f.bytes.end());
  return bytes;
}

// Where the first field of that name starts.
size_t GoldenOffset(const std::vector<Field>& fields, const std::string& name) {
  size_t at = 0;
  for (const Field& f : fields) {
    if (f.name == name) return at;
    at += f.bytes.size();
  }
  ADD_FAILURE() << "no field " << name;
  return 0;
}

std::vector<uint8_t> GoldenRecord() { return GoldenBytes("record.hex"); }

// What the golden files hold, as the program's records.
LeagueScores GoldenScores() {
  LeagueScores s;
  s.season = 3;
  s.sender = LeagueAddress{77, 1, 2, 0};
  s.sequence = 0x0102030405060708ull;
  s.created = 1700000000;
  s.count = 2;
  s.entry[0] = LeagueEntry{46168, Text30("Ann"), {}, 1700000090};
  const std::vector<uint8_t> record = GoldenRecord();
  DigestOf(record.data(), record.size(), s.entry[0].record);
  s.entry[1] = LeagueEntry{950, Text30("Bo\xdb"), {}, 0};
  return s;
}

LeagueRecords GoldenRecords() {
  LeagueRecords r;
  r.season = 3;
  r.sender = LeagueAddress{77, 1, 2, 0};
  r.sequence = 0x0102030405060708ull;
  r.created = 1700000000;
  r.records = {GoldenRecord()};
  return r;
}

LeagueBundle GoldenBundle() {
  LeagueBundle b;
  b.season = 3;
  b.hub = LeagueAddress{77, 1, 1, 0};
  b.sequence = 5;
  b.created = 1700000100;
  b.seasonStart = 1699990000;
  b.champion = LeagueChampion{2, 60005, Text30("Cy"), Text30("Hub")};
  LeagueRosterMember hub{LeagueAddress{77, 1, 1, 0}, Text30("Hub"), {}};
  memcpy(hub.key, SeededKeys(9).publicKey, kLeagueKeyBytes);
  LeagueRosterMember alpha{LeagueAddress{77, 1, 2, 0}, Text30("Alpha BBS"), {}};
  memcpy(alpha.key, SeededKeys(1).publicKey, kLeagueKeyBytes);
  b.roster = {hub, alpha};
  const std::string level = ReadFile(std::string(TAZVIK_FIXTURES) + "/e2e/one_food.lvl");
  b.levels = {std::vector<uint8_t>(level.begin(), level.end())};
  b.packets = {GoldenBytes("scores.hex")};
  b.verdicts = {{kLeagueVerdictTaken, kLeagueVerdictNoRecord}};
  b.records = {GoldenRecord()};
  return b;
}

// The writer: each kind's golden bytes, signature and all (Ed25519 signs
// the same bytes with the same key alike every time).
TEST(LeaguePacketGolden, WrittenAsTheGoldenBytes) {
  EXPECT_EQ(LeagueScoresEncode("SNAKE", GoldenScores(), SeededKeys(1)), GoldenBytes("scores.hex"));
  EXPECT_EQ(LeagueRecordsEncode("SNAKE", GoldenRecords(), SeededKeys(1)), GoldenBytes("records.hex"));
  EXPECT_EQ(LeagueBundleEncode("SNAKE", GoldenBundle(), SeededKeys(9)), GoldenBytes("bundle.hex"));
}

void ExpectSameEntries(const LeagueScores& got, const LeagueScores& want) {
  EXPECT_EQ(got.season, want.season);
  EXPECT_EQ(got.sender, want.sender);
  EXPECT_EQ(got.sequence, want.sequence);
  EXPECT_EQ(got.created, want.created);
  ASSERT_EQ(got.count, want.count);
  for (int i = 0; i < want.count; i++) {
    EXPECT_EQ(got.entry[i].score, want.entry[i].score) << i;
    EXPECT_TRUE(got.entry[i].name == want.entry[i].name) << i;
    EXPECT_TRUE(got.entry[i].record == want.entry[i].record) << i;
    EXPECT_EQ(got.entry[i].ended, want.entry[i].ended) << i;
  }
}

// The reader: the golden bytes give the records back, and their
// signatures are their senders'.
TEST(LeaguePacketGolden, ReadFromTheGoldenBytes) {
  const std::vector<uint8_t> scoresBytes = GoldenBytes("scores.hex");
  LeagueScores scores;
  std::string why;
  ASSERT_TRUE(LeagueScoresDecode(scoresBytes.data(), scoresBytes.size(), scores, why)) << why;
  ExpectSameEntries(scores, GoldenScores());
  EXPECT_TRUE(LeaguePacketVerify(SeededKeys(1).publicKey, scoresBytes));

  const std::vector<uint8_t> recordsBytes = GoldenBytes("records.hex");
  LeagueRecords records;
  ASSERT_TRUE(LeagueRecordsDecode(recordsBytes.data(), recordsBytes.size(), records, why)) << why;
  const LeagueRecords wantRecords = GoldenRecords();
  EXPECT_EQ(records.season, wantRecords.season);
  EXPECT_EQ(records.sender, wantRecords.sender);
  EXPECT_EQ(records.sequence, wantRecords.sequence);
  EXPECT_EQ(records.created, wantRecords.created);
  EXPECT_EQ(records.records, wantRecords.records);
  EXPECT_TRUE(LeaguePacketVerify(SeededKeys(1).publicKey, recordsBytes));

  const std::vector<uint8_t> bundleBytes = GoldenBytes("bundle.hex");
  LeagueBundle bundle;
  ASSERT_TRUE(LeagueBundleDecode(bundleBytes.data(), bundleBytes.size(), bundle, why)) << why;
  const LeagueBundle wantBundle = GoldenBundle();
  EXPECT_EQ(bundle.season, wantBundle.season);
  EXPECT_EQ(bundle.hub, wantBundle.hub);
  EXPECT_EQ(bundle.sequence, wantBundle.sequence);
  EXPECT_EQ(bundle.created, wantBundle.created);
  EXPECT_EQ(bundle.seasonStart, wantBundle.seasonStart);
  EXPECT_EQ(bundle.champion.season, wantBundle.champion.season);
  EXPECT_EQ(bundle.champion.score, wantBundle.champion.score);
  EXPECT_TRUE(bundle.champion.name == wantBundle.champion.name);
  EXPECT_TRUE(bundle.champion.bbs == wantBundle.champion.bbs);
  ASSERT_EQ(bundle.roster.size(), wantBundle.roster.size());
  for (size_t i = 0; i < bundle.roster.size(); i++) {
    EXPECT_EQ(bundle.roster[i].address, wantBundle.roster[i].address) << i;
    EXPECT_TRUE(bundle.roster[i].bbs == wantBundle.roster[i].bbs) << i;
    EXPECT_EQ(memcmp(bundle.roster[i].key, wantBundle.roster[i].key, kLeagueKeyBytes), 0) << i;
  }
  EXPECT_EQ(bundle.levels, wantBundle.levels);
  EXPECT_EQ(bundle.packets, wantBundle.packets);
  EXPECT_EQ(bundle.verdicts, wantBundle.verdicts);
  EXPECT_EQ(bundle.records, wantBundle.records);
  EXPECT_TRUE(LeaguePacketVerify(SeededKeys(9).publicKey, bundleBytes));
}

// A packet of version 1 is read no further than its head and what every
// version put in the same place: who sent it, with which sequence.
TEST(LeaguePacketGolden, VersionOneGivesItsSenderAndSequenceOnly) {
  struct Case {
    const char* file;
    LeagueKind kind;
    LeagueAddress from;
    uint64_t sequence;
  } cases[] = {
      {"scores-v1.hex", kLeagueKindScores, LeagueAddress{77, 1, 2, 0}, 0x0102030405060708ull},
      {"bundle-v1.hex", kLeagueKindBundle, LeagueAddress{77, 1, 1, 0}, 5},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = GoldenBytes(c.file);
    uint16_t version = 0;
    EXPECT_EQ(LeaguePacketLook(bytes.data(), bytes.size(), "SNAKE", version), kLeagueLookVersion) << c.file;
    EXPECT_EQ(version, 1) << c.file;
    LeagueKind kind;
    LeagueAddress from;
    uint64_t sequence = 0;
    ASSERT_TRUE(LeagueEarlierHead(bytes.data(), bytes.size(), kind, from, sequence)) << c.file;
    EXPECT_EQ(kind, c.kind) << c.file;
    EXPECT_EQ(from, c.from) << c.file;
    EXPECT_EQ(sequence, c.sequence) << c.file;
    LeagueScores scores;
    LeagueBundle bundle;
    std::string why;
    EXPECT_FALSE(LeagueScoresDecode(bytes.data(), bytes.size(), scores, why) ||
                 LeagueBundleDecode(bytes.data(), bytes.size(), bundle, why))
        << c.file << ": read as version 2";
  }
  // A packet of this version is none of version 1.
  const std::vector<uint8_t> now = GoldenBytes("scores.hex");
  LeagueKind kind;
  LeagueAddress from;
  uint64_t sequence = 0;
  EXPECT_FALSE(LeagueEarlierHead(now.data(), now.size(), kind, from, sequence));
}

// A field of the document's tables: its width, or a text, or a whole
// packet, record or level file, or as many bytes as the count before it;
// "per ..." rows are a group repeated as often as the count before them
// says.
struct Documented {
  std::string name;
  int width;  // bytes; kText: a length byte and that many; kPacket: as long as the length before it
  bool repeated = false;  // one of the fields of a "per ..." row
};
constexpr int kText = -1, kPacket = -2, kCounted = -3;

// The fields of a kind of packet, from docs/league-format.md: the head's
// table, one byte of kind, the kind's own table, the signature.
std::vector<Documented> DocumentedLayout(const std::string& kind) {
  std::vector<Documented> layout;
  std::string table;
  const std::regex item(R"(([A-Za-z][A-Za-z' ]*?) \((\d+|text)[,)])");
  const std::regex whole(R"(then (?:a|the) (scores packet|record file|level file|verdicts))");
  for (const std::string& line : SplitLines(ReadFile(std::string(TAZVIK_SOURCE_DIR) + "/docs/league-format.md"))) {
    if (line.rfind("## The head", 0) == 0) table = "head";
    if (line.rfind("## ", 0) == 0 && line.rfind("## The head", 0) != 0) table.clear();
    if (line.rfind("**", 0) == 0) table = line.substr(2, line.find("**", 2) - 2);
    if (line.rfind("| ", 0) != 0 || (table != "head" && table != kind)) continue;
    const size_t bar = line.find('|', 2);
    const std::string bytes = Trim(line.substr(2, bar - 2));
    const std::string field = Trim(line.substr(bar + 1, line.rfind('|') - bar - 1));
    if (bytes.rfind("per ", 0) == 0) {
      std::vector<std::pair<long, Documented>> found;
      for (std::sregex_iterator m(field.begin(), field.end(), item), end; m != end; ++m) {
        found.push_back({m->position(), {(*m)[1], (*m)[2] == "text" ? kText : std::stoi((*m)[2]), true}});
      }
      for (std::sregex_iterator m(field.begin(), field.end(), whole), end; m != end; ++m) {
        found.push_back({m->position(), {(*m)[1], (*m)[1] == "verdicts" ? kCounted : kPacket, true}});
      }
      std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [at, d] : found) layout.push_back(d);
    } else if (!bytes.empty() && (isdigit(bytes[0]) || bytes == "text")) {
      layout.push_back({field.substr(0, field.find_first_of(":,(`")), bytes == "text" ? kText : std::stoi(bytes)});
      layout.back().name = Trim(layout.back().name);
      if (table == "head" && layout.size() == 3) layout.push_back({"kind", 1});
    }
  }
  layout.push_back({"signature", static_cast<int>(kLeagueSignatureBytes)});
  return layout;
}

uint64_t LittleEndian(const std::vector<uint8_t>& bytes) {
  uint64_t v = 0;
  for (size_t i = bytes.size(); i-- > 0;) v = v << 8 | bytes[i];
  return v;
}

// Each golden file holds its kind's fields in the document's order and
// widths, a "per ..." group as often as its count, and no other field.
TEST(LeaguePacketGolden, FieldsAreTheDocumentsLayout) {
  for (const auto& [file, kind] : {std::pair{"scores.hex", "Scores"}, std::pair{"records.hex", "Records"},
                                   std::pair{"bundle.hex", "Bundle"}, std::pair{"scores-v1.hex", "Scores, version 1"},
                                   std::pair{"bundle-v1.hex", "Bundle, version 1"}}) {
    SCOPED_TRACE(file);
    const std::vector<Documented> layout = DocumentedLayout(kind);
    ASSERT_GE(layout.size(), 10u);
    const std::vector<Field> fields = GoldenFields(file);
    size_t f = 0;
    uint64_t count = 0, length = 0;
    for (size_t d = 0; d < layout.size(); d++) {
      size_t group = d;
      while (group < layout.size() && layout[group].repeated) group++;
      const size_t last = group == d ? d + 1 : group;  // the fields of this row
      const uint64_t rounds = group == d ? 1 : count;
      for (uint64_t round = 0; round < rounds; round++) {
        for (size_t i = d; i < last; i++) {
          ASSERT_LT(f, fields.size()) << "no field for " << layout[i].name;
          const Field& field = fields[f++];
          EXPECT_EQ(field.name, layout[i].name);
          const size_t width = layout[i].width == kText      ? 1 + (field.bytes.empty() ? 0 : field.bytes[0])
                               : layout[i].width == kPacket  ? length
                               : layout[i].width == kCounted ? count
                                                             : static_cast<size_t>(layout[i].width);
          EXPECT_EQ(field.bytes.size(), width) << field.name;
          if (field.name.find("count") != std::string::npos) count = LittleEndian(field.bytes);
          if (field.name == "length") length = LittleEndian(field.bytes);
        }
      }
      d = last - 1;
    }
    EXPECT_EQ(f, fields.size()) << "fields the document does not have";
  }
}

// The offsets the tests alter packets at are where the golden files have
// those fields.
TEST(LeaguePacketGolden, NamedOffsetsAreTheGoldenFields) {
  const std::vector<Field> scores = GoldenFields("scores.hex"), records = GoldenFields("records.hex"),
                           bundle = GoldenFields("bundle.hex");
  const size_t rosterAt = BundleRosterCountAt(2, 3) + 2;  // the champion Cy of Hub
  const struct {
    const std::vector<Field>& fields;
    const char* name;
    size_t at;
  } cases[] = {
      {scores, "magic", kPacketMagicAt},
      {scores, "format version", kPacketVersionAt},
      {scores, "league id", kPacketLeagueAt},
      {scores, "kind", kPacketKindAt},
      {scores, "season", kPacketSeasonAt},
      {scores, "sender's address", kPacketAddressAt},
      {scores, "sequence", kPacketSequenceAt},
      {scores, "creation time", kPacketCreatedAt},
      {scores, "entry count", kScoresCountAt},
      {scores, "score", kScoresEntriesAt},
      {scores, "name", kScoresEntriesAt + kEntryNameAt},
      {scores, "record", kScoresEntriesAt + EntryRecordAt(3)},  // after "Ann"
      {scores, "end time", kScoresEntriesAt + EntryRecordAt(3) + kDigestBytes},
      {scores, "signature", PacketSignatureAt(GoldenBytes("scores.hex").size())},
      {records, "record count", kRecordsCountAt},
      {bundle, "hub's address", kPacketAddressAt},
      {bundle, "season's start", kBundleStartAt},
      {bundle, "champion's season", kBundleChampionAt},
      {bundle, "roster count", BundleRosterCountAt(2, 3)},
      {bundle, "address", rosterAt},
      {bundle, "BBS name", rosterAt + kMemberBbsAt},
      {bundle, "public key", rosterAt + MemberKeyAt(3)},  // after "Hub"
      {bundle, "level count", rosterAt + MemberBytes(3) + MemberBytes(9)},
      {bundle, "signature", PacketSignatureAt(GoldenBytes("bundle.hex").size())},
  };
  for (const auto& c : cases) EXPECT_EQ(GoldenOffset(c.fields, c.name), c.at) << c.name;
}

// ---------------------------------------------------------------- round trips

TEST(LeaguePacket, ScoresReadBackAsWritten) {
  for (int count : {0, 1, kLeagueEntries}) {
    LeagueScores in = Scores(count);
    in.entry[0].name = Text30(std::string(30, '\xdb').c_str());  // code page 437 kept as bytes
    if (count == 0) in.entry[0] = {};
    std::vector<uint8_t> bytes = LeagueScoresEncode("SNAKE", in, SeededKeys(1));
    LeagueScores out;
    std::string why;
    ASSERT_TRUE(LeagueScoresDecode(bytes.data(), bytes.size(), out, why)) << why;
    EXPECT_EQ(out.season, in.season);
    EXPECT_EQ(out.sender, in.sender);
    EXPECT_EQ(out.sequence, in.sequence);
    EXPECT_EQ(out.created, in.created);
    ASSERT_EQ(out.count, count);
    for (int i = 0; i < count; i++) {
      EXPECT_EQ(out.entry[i].score, in.entry[i].score);
      EXPECT_TRUE(out.entry[i].name == in.entry[i].name) << i;
    }
    EXPECT_TRUE(LeaguePacketVerify(SeededKeys(1).publicKey, bytes));
    EXPECT_FALSE(LeaguePacketVerify(SeededKeys(2).publicKey, bytes));
  }
}

// A level a bundle carries: the smallest a game plays.
std::vector<uint8_t> Level() {
  const std::string bytes = "#####\r\n# . #\r\n#####\r\n";
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(LeaguePacket, BundleReadsBackAsWritten) {
  LeagueBundle in;
  in.season = 2;
  in.hub = LeagueAddress{77, 1, 1, 0};
  in.sequence = 99;
  in.created = 1700000001;
  in.seasonStart = 1690000000;
  in.champion = LeagueChampion{1, 5000, Text30(std::string(30, '\xdb').c_str()), Text30("Hub BBS")};
  in.levels = {Level(), std::vector<uint8_t>(kLeagueLevelMaxBytes, '#')};
  for (uint8_t i = 0; i < 3; i++) {
    LeagueRosterMember m;
    m.address = LeagueAddress{77, 1, static_cast<uint16_t>(i + 1), i};
    m.bbs = Text30(("BBS " + std::to_string(i)).c_str());
    memcpy(m.key, SeededKeys(i).publicKey, kLeagueKeyBytes);
    in.roster.push_back(m);
    in.packets.push_back(LeagueScoresEncode("SNAKE", Scores(i), SeededKeys(i)));
    in.verdicts.push_back(std::vector<uint8_t>(i, static_cast<uint8_t>(kLeagueVerdicts - 1 - i)));
  }
  in.records = {std::vector<uint8_t>(kLeagueRecordMaxBytes, 7), {1, 2, 3}};
  std::vector<uint8_t> bytes = LeagueBundleEncode("SNAKE", in, SeededKeys(9));
  LeagueBundle out;
  std::string why;
  ASSERT_TRUE(LeagueBundleDecode(bytes.data(), bytes.size(), out, why)) << why;
  EXPECT_EQ(out.season, 2u);
  EXPECT_EQ(out.hub, in.hub);
  EXPECT_EQ(out.sequence, 99u);
  EXPECT_EQ(out.seasonStart, in.seasonStart);
  EXPECT_EQ(out.champion.season, 1u);
  EXPECT_EQ(out.champion.score, 5000);
  EXPECT_TRUE(out.champion.name == in.champion.name);
  EXPECT_TRUE(out.champion.bbs == in.champion.bbs);
  ASSERT_EQ(out.roster.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(out.roster[i].address, in.roster[i].address);
    EXPECT_TRUE(out.roster[i].bbs == in.roster[i].bbs);
    EXPECT_EQ(memcmp(out.roster[i].key, in.roster[i].key, kLeagueKeyBytes), 0);
  }
  EXPECT_EQ(out.levels, in.levels);
  EXPECT_EQ(out.packets, in.packets);
  EXPECT_EQ(out.verdicts, in.verdicts);
  EXPECT_EQ(out.records, in.records);
  EXPECT_TRUE(LeaguePacketVerify(SeededKeys(9).publicKey, bytes));
}

TEST(LeaguePacket, RecordsReadBackAsWritten) {
  for (size_t count : {size_t{0}, size_t{1}, static_cast<size_t>(kLeagueEntries)}) {
    LeagueRecords in;
    in.season = 4;
    in.sender = LeagueAddress{77, 1, 2, 3};
    in.sequence = 1700000005;
    in.created = 1700000006;
    for (size_t i = 0; i < count; i++) in.records.push_back(std::vector<uint8_t>(i == 0 ? kLeagueRecordMaxBytes : i, 9));
    const std::vector<uint8_t> bytes = LeagueRecordsEncode("SNAKE", in, SeededKeys(2));
    LeagueRecords out;
    std::string why;
    ASSERT_TRUE(LeagueRecordsDecode(bytes.data(), bytes.size(), out, why)) << why;
    EXPECT_EQ(out.season, in.season);
    EXPECT_EQ(out.sender, in.sender);
    EXPECT_EQ(out.sequence, in.sequence);
    EXPECT_EQ(out.created, in.created);
    EXPECT_EQ(out.records, in.records);
    EXPECT_TRUE(LeaguePacketVerify(SeededKeys(2).publicKey, bytes));
  }
}

// The head alone decides: this league's packets, another league's or no
// packet at all (left alone), and a version this program does not read.
TEST(LeaguePacket, HeadTellsOursFromOthers) {
  std::vector<uint8_t> ours = LeagueScoresEncode("SNAKE", Scores(1), SeededKeys(1));
  std::vector<uint8_t> future = ours;
  future[kPacketVersionAt] = 3;
  std::vector<uint8_t> earlier = ours;
  earlier[kPacketVersionAt] = 1;
  std::vector<uint8_t> bigVersion = ours;
  bigVersion[kPacketVersionAt + 1] = 1;  // 258: little-endian
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* league;
    LeagueLook look;
    uint16_t version;
  } cases[] = {
      {"ours", ours, "SNAKE", kLeagueLookOurs, 2},
      {"another league", ours, "SNAKE2", kLeagueLookOther, 2},
      {"a prefix of the id", ours, "SNAK", kLeagueLookOther, 2},
      {"a later version", future, "SNAKE", kLeagueLookVersion, 3},
      {"the earlier version", earlier, "SNAKE", kLeagueLookVersion, 1},
      {"version 258", bigVersion, "SNAKE", kLeagueLookVersion, 258},
      {"mail", std::vector<uint8_t>{'A', 'R', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "SNAKE",
       kLeagueLookOther, 0},
      {"the magic alone", std::vector<uint8_t>(ours.begin(), ours.begin() + 8), "SNAKE", kLeagueLookOther, 0},
      {"empty", {}, "SNAKE", kLeagueLookOther, 0},
  };
  for (const Case& c : cases) {
    uint16_t version = 0;
    EXPECT_EQ(LeaguePacketLook(c.bytes.data(), c.bytes.size(), c.league, version), c.look) << c.label;
    EXPECT_EQ(version, c.version) << c.label;
  }
}

// Every way a packet can be malformed, each with the reason it gives.
TEST(LeaguePacket, MalformedScoresAreRefusedWithAReason) {
  const std::vector<uint8_t> good = LeagueScoresEncode("SNAKE", Scores(2), SeededKeys(1));
  const size_t countAt = kScoresCountAt;
  const size_t nameLenAt = kScoresEntriesAt + kEntryNameAt;  // the first name's
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  std::vector<uint8_t> longer = good;
  longer.insert(longer.begin() + static_cast<long>(PacketSignatureAt(good.size())), 0);
  std::vector<uint8_t> huge(kLeagueMaxPacketBytes + 1, 0);
  memcpy(huge.data(), good.data(), kPacketKindAt + 1);
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"sixteen entries", with(countAt, 16), "16 entries, at most 15"},
      {"a name of 31", with(nameLenAt, 31), "cut short or a length out of bounds"},
      {"a name past the end", with(nameLenAt, 200), "cut short or a length out of bounds"},
      {"fewer entries than given", with(countAt, 1), "bytes too many before the signature"},
      {"a name longer, into its record", with(nameLenAt, 2), "malformed: the name in place 1 holding the control byte"},
      {"a byte too many", longer, "1 bytes too many before the signature"},
      {"no kind", with(kPacketKindAt, 7), "of no known kind"},
      {"a bundle's kind", with(kPacketKindAt, kLeagueKindBundle), "not the kind expected"},
      {"oversized", huge, "larger than any packet"},
  };
  for (const Case& c : cases) {
    LeagueScores out;
    std::string why;
    EXPECT_FALSE(LeagueScoresDecode(c.bytes.data(), c.bytes.size(), out, why)) << c.label;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
  }
  // Cut anywhere: never read past the end, always refused.
  for (size_t n = 0; n < good.size(); n++) {
    LeagueScores out;
    std::string why;
    EXPECT_FALSE(LeagueScoresDecode(good.data(), n, out, why)) << "cut at " << n;
  }
}

TEST(LeaguePacket, MalformedBundlesAreRefusedWithAReason) {
  LeagueBundle in;
  in.season = 1;
  LeagueRosterMember m;
  m.address = LeagueAddress{77, 1, 1, 0};
  m.bbs = Text30("Hub");
  in.roster.push_back(m);
  in.levels = {Level()};
  const std::vector<uint8_t> scores = LeagueScoresEncode("SNAKE", Scores(1), SeededKeys(1));
  in.packets.push_back(scores);
  in.verdicts = {{kLeagueVerdictTaken}};
  in.records = {{1, 2, 3}};
  const std::vector<uint8_t> good = LeagueBundleEncode("SNAKE", in, SeededKeys(9));
  const size_t rosterAt = kBundleRosterCountAt;
  const size_t bbsLenAt = kBundleRosterAt + kMemberBbsAt;
  const size_t levelsAt = kBundleRosterAt + MemberBytes(3);  // after "Hub"
  const size_t packetsAt = levelsAt + 2 + 2 + Level().size();
  const size_t verdictsAt = packetsAt + 2 + 4 + scores.size();
  const size_t recordsAt = verdictsAt + 2;
  auto with = [&](size_t at, uint8_t lo, uint8_t hi) {
    std::vector<uint8_t> b = good;
    b[at] = lo;
    b[at + 1] = hi;
    return b;
  };
  auto changed = [&](std::function<void(LeagueBundle&)> change) {
    LeagueBundle b = in;
    change(b);
    return LeagueBundleEncode("SNAKE", b, SeededKeys(9));
  };
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"a roster over the limit", with(rosterAt, 0x01, 0x04), "a roster of 1025, at most 1024"},
      {"a BBS name of 31", with(bbsLenAt, 31, good[bbsLenAt + 1]), "out of bounds"},
      {"no level", with(levelsAt, 0, 0), "0 levels, 1 to 100"},
      {"101 levels", with(levelsAt, 101, 0), "101 levels, 1 to 100"},
      {"a level past the end", with(levelsAt + 2, 0xFF, 0x07), "out of bounds"},
      {"a level too long", changed([](LeagueBundle& b) { b.levels[0].resize(kLeagueLevelMaxBytes + 1, '#'); }),
       "malformed: level 1 of 2049 bytes, at most 2048"},
      {"more packets than members", with(packetsAt, 2, 0), "2 packets for a roster of 1"},
      {"a packet longer than the bundle", with(packetsAt + 2, 0xFF, 0xFF), "out of bounds"},
      {"sixteen verdicts", with(verdictsAt, 16, good[verdictsAt + 1]), "16 verdicts beside packet 1, at most 15"},
      {"an unknown verdict", with(verdictsAt, 1, kLeagueVerdicts), "the verdict 11 beside packet 1 is not known"},
      {"sixteen records", with(recordsAt, 16, good[recordsAt + 1]), "16 records, at most 15"},
      {"a record too long", changed([](LeagueBundle& b) { b.records[0].resize(kLeagueRecordMaxBytes + 1); }),
       "malformed: record 1 of 32769 bytes, at most 32768"},
      {"no packets but their bytes", with(packetsAt, 0, 0), "malformed"},
      {"a champion's name with a control byte", changed([](LeagueBundle& b) { b.champion.name = Text30("C\x1b"); }),
       "the champion's name holding the control byte 0x1B"},
  };
  for (const Case& c : cases) {
    LeagueBundle out;
    std::string why;
    EXPECT_FALSE(LeagueBundleDecode(c.bytes.data(), c.bytes.size(), out, why)) << c.label;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
  }
  for (size_t n = 0; n < good.size(); n++) {
    LeagueBundle out;
    std::string why;
    EXPECT_FALSE(LeagueBundleDecode(good.data(), n, out, why)) << "cut at " << n;
  }
}

TEST(LeaguePacket, MalformedRecordsAreRefusedWithAReason) {
  LeagueRecords in;
  in.season = 1;
  in.sender = LeagueAddress{77, 1, 2, 0};
  in.records = {{1, 2, 3}};
  const std::vector<uint8_t> good = LeagueRecordsEncode("SNAKE", in, SeededKeys(2));
  std::vector<uint8_t> sixteen = good, longer = good, past = good;
  sixteen[kRecordsCountAt] = 16;
  past[kRecordsCountAt + 1] = 0xFF;
  LeagueRecords tooLong = in;
  tooLong.records[0].resize(kLeagueRecordMaxBytes + 1);
  longer.insert(longer.begin() + static_cast<long>(PacketSignatureAt(good.size())), 0);
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"sixteen records", sixteen, "16 records, at most 15"},
      {"a record past the end", past, "out of bounds"},
      {"a record too long", LeagueRecordsEncode("SNAKE", tooLong, SeededKeys(2)), "record 1 of 32769 bytes"},
      {"a byte too many", longer, "1 bytes too many before the signature"},
      {"a scores packet", LeagueScoresEncode("SNAKE", Scores(1), SeededKeys(2)), "not the kind expected"},
  };
  for (const Case& c : cases) {
    LeagueRecords out;
    std::string why;
    EXPECT_FALSE(LeagueRecordsDecode(c.bytes.data(), c.bytes.size(), out, why)) << c.label;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
  }
  for (size_t n = 0; n < good.size(); n++) {
    LeagueRecords out;
    std::string why;
    EXPECT_FALSE(LeagueRecordsDecode(good.data(), n, out, why)) << "cut at " << n;
  }
}

// A control byte in a player's name or a BBS's name is as malformed as a
// wrong length, wherever it is; every other byte of code page 437 is a
// name's.
TEST(LeaguePacket, ControlBytesInNamesAreMalformed) {
  auto hex = [](uint8_t b) {
    char out[8];
    snprintf(out, sizeof out, "0x%02X", b);
    return std::string(out);
  };
  std::vector<LeagueHostileName> names = LeagueHostileNames();
  names.push_back({"the edges of printable", " ~\x80\xff", " ~\x80\xff", 0});
  for (const LeagueHostileName& c : names) {
    const Text30 name(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
    ASSERT_EQ(name.len, c.bytes.size()) << c.label;
    LeagueScores scores = Scores(3);
    scores.entry[1].name = name;
    std::vector<uint8_t> bytes = LeagueScoresEncode("SNAKE", scores, SeededKeys(1));
    LeagueScores outScores;
    std::string why;
    EXPECT_EQ(LeagueScoresDecode(bytes.data(), bytes.size(), outScores, why), c.control == 0) << c.label;
    if (c.control != 0) {
      EXPECT_EQ(why, "malformed: the name in place 2 holding the control byte " + hex(c.control)) << c.label;
    }

    LeagueBundle bundle;
    bundle.season = 1;
    bundle.levels = {Level()};
    for (uint16_t node : {1, 2, 3}) {
      LeagueRosterMember m;
      m.address = LeagueAddress{77, 1, node, 0};
      m.bbs = node == 2 ? name : Text30("BBS");
      bundle.roster.push_back(m);
    }
    bytes = LeagueBundleEncode("SNAKE", bundle, SeededKeys(9));
    LeagueBundle outBundle;
    why.clear();
    EXPECT_EQ(LeagueBundleDecode(bytes.data(), bytes.size(), outBundle, why), c.control == 0) << c.label;
    if (c.control != 0) {
      EXPECT_EQ(why, "malformed: the BBS name of roster entry 2 holding the control byte " + hex(c.control))
          << c.label;
    } else {
      EXPECT_TRUE(outBundle.roster[1].bbs == name) << c.label;
    }
  }
}

TEST(LeaguePacket, AddressesParseStrictly) {
  struct Case {
    const char* text;
    bool ok;
    const char* back;
  } cases[] = {
      {"77:1/2", true, "77:1/2"},      {"77:1/2.3", true, "77:1/2.3"}, {"1:0/0", true, "1:0/0"},
      {"77:1/2.0", true, "77:1/2"},    {"0:1/2", false, ""},           {"77:1", false, ""},
      {"77:1/2@league", false, ""},    {" 77:1/2", false, ""},         {"77:1/32768", false, ""},
      {"77:1/2.", false, ""},          {"77:/2", false, ""},           {"", false, ""},
      {"000077:1/2", false, ""},
  };
  for (const Case& c : cases) {
    LeagueAddress a;
    EXPECT_EQ(LeagueAddressParse(c.text, a), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(LeagueAddressText(a), c.back);
    }
  }
}

}  // namespace
