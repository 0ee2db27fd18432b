// The league packet reader and writer: what is written reads back the
// same, the head tells a packet of this league from anything else, and
// every cut, overlong or out-of-bounds packet is refused with a reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "league/packet.h"

#include "tests/support/league.h"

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

TEST(LeaguePacket, BundleReadsBackAsWritten) {
  LeagueBundle in;
  in.season = 2;
  in.hub = LeagueAddress{77, 1, 1, 0};
  in.sequence = 99;
  in.created = 1700000001;
  for (uint8_t i = 0; i < 3; i++) {
    LeagueRosterMember m;
    m.address = LeagueAddress{77, 1, static_cast<uint16_t>(i + 1), i};
    m.bbs = Text30(("BBS " + std::to_string(i)).c_str());
    memcpy(m.key, SeededKeys(i).publicKey, kLeagueKeyBytes);
    in.roster.push_back(m);
    in.packets.push_back(LeagueScoresEncode("SNAKE", Scores(i), SeededKeys(i)));
  }
  std::vector<uint8_t> bytes = LeagueBundleEncode("SNAKE", in, SeededKeys(9));
  LeagueBundle out;
  std::string why;
  ASSERT_TRUE(LeagueBundleDecode(bytes.data(), bytes.size(), out, why)) << why;
  EXPECT_EQ(out.season, 2u);
  EXPECT_EQ(out.hub, in.hub);
  EXPECT_EQ(out.sequence, 99u);
  ASSERT_EQ(out.roster.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(out.roster[i].address, in.roster[i].address);
    EXPECT_TRUE(out.roster[i].bbs == in.roster[i].bbs);
    EXPECT_EQ(memcmp(out.roster[i].key, in.roster[i].key, kLeagueKeyBytes), 0);
  }
  EXPECT_EQ(out.packets, in.packets);
  EXPECT_TRUE(LeaguePacketVerify(SeededKeys(9).publicKey, bytes));
}

// The head alone decides: this league's packets, another league's or no
// packet at all (left alone), and a version this program does not read.
TEST(LeaguePacket, HeadTellsOursFromOthers) {
  std::vector<uint8_t> ours = LeagueScoresEncode("SNAKE", Scores(1), SeededKeys(1));
  std::vector<uint8_t> future = ours;
  future[8] = 2;
  std::vector<uint8_t> bigVersion = ours;
  bigVersion[9] = 1;  // 257: little-endian
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* league;
    LeagueLook look;
    uint16_t version;
  } cases[] = {
      {"ours", ours, "SNAKE", kLeagueLookOurs, 1},
      {"another league", ours, "SNAKE2", kLeagueLookOther, 1},
      {"a prefix of the id", ours, "SNAK", kLeagueLookOther, 1},
      {"a later version", future, "SNAKE", kLeagueLookVersion, 2},
      {"version 257", bigVersion, "SNAKE", kLeagueLookVersion, 257},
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
  const size_t countAt = kLeagueHeadBytes + 1 + 4 + 8 + 8 + 8;
  const size_t nameLenAt = countAt + 1 + 4;
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  std::vector<uint8_t> longer = good;
  longer.insert(longer.begin() + static_cast<long>(good.size() - kLeagueSignatureBytes), 0);
  std::vector<uint8_t> huge(kLeagueMaxPacketBytes + 1, 0);
  memcpy(huge.data(), good.data(), kLeagueHeadBytes + 1);
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"sixteen entries", with(countAt, 16), "16 entries, at most 15"},
      {"a name of 31", with(nameLenAt, 31), "cut short or a length out of bounds"},
      {"a name past the end", with(nameLenAt, 200), "cut short or a length out of bounds"},
      {"fewer entries than given", with(countAt, 1), "bytes too many before the signature"},
      {"a byte too many", longer, "1 bytes too many before the signature"},
      {"no kind", with(kLeagueHeadBytes, 7), "of no known kind"},
      {"a bundle's kind", with(kLeagueHeadBytes, kLeagueKindBundle), "not the kind expected"},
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
  in.packets.push_back(LeagueScoresEncode("SNAKE", Scores(1), SeededKeys(1)));
  const std::vector<uint8_t> good = LeagueBundleEncode("SNAKE", in, SeededKeys(9));
  const size_t rosterAt = kLeagueHeadBytes + 1 + 4 + 8 + 8 + 8;
  const size_t bbsLenAt = rosterAt + 2 + 8;
  const size_t packetsAt = bbsLenAt + 1 + 3 + kLeagueKeyBytes;
  auto with = [&](size_t at, uint8_t lo, uint8_t hi) {
    std::vector<uint8_t> b = good;
    b[at] = lo;
    b[at + 1] = hi;
    return b;
  };
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"a roster over the limit", with(rosterAt, 0x01, 0x08), "a roster of 2049, at most 2048"},
      {"a BBS name of 31", with(bbsLenAt, 31, good[bbsLenAt + 1]), "out of bounds"},
      {"more packets than members", with(packetsAt, 2, 0), "2 packets for a roster of 1"},
      {"a packet longer than the bundle", with(packetsAt + 2, 0xFF, 0xFF), "out of bounds"},
      {"no packets but their bytes", with(packetsAt, 0, 0), "bytes too many"},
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
