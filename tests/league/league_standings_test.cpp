// What another BBS wrote reaches no terminal as a code and no file as a
// line of its own: every hostile name is shown with blanks for its control
// bytes, the same in the door's screen, the .ans, .txt, .html and .dat;
// status prints them as UTF-8 lines; the door's data file is read
// strictly, so nothing but the writer's own lines can make a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "door/door.h"
#include "league/screen.h"
#include "league/standings.h"
#include "league/terminal.h"
#include "tests/support/harness.h"
#include "tests/support/league.h"

namespace {

Text30 Name(const std::string& bytes) {
  return Text30(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

// The hostile text as a player's name in place 1 and as a BBS's name in
// place 2.
// place 2, and as the last season's champion's name and BBS.
LeagueStandings With(const std::string& name) {
  LeagueStandings s;
  s.league = Text20("SNAKE");
  s.season = 3;
  s.entry[0] = LeagueStandingsEntry{900, Name(name), Text30("Alpha BBS"), {}};
  s.entry[0].record.bytes[0] = 0xAB;
  s.entry[1] = LeagueStandingsEntry{800, Text30("Bo"), Name(name), {}};
  s.entry[1].record.bytes[31] = 0x01;
  s.championSeason = 2;
  s.champion = LeagueStandingsEntry{1200, Name(name), Name(name), {}};
  return s;
}

// Every byte below 0x20 is part of a CR LF, and there are `lines` of them.
void ExpectOnlyLineEnds(const std::string& text, size_t lines, const char* label) {
  size_t ends = 0;
  for (size_t i = 0; i < text.size(); i++) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ends++;
      i++;
    } else {
      EXPECT_FALSE(b < 0x20 || b == 0x7F) << label << ": byte " << int(b) << " at " << i;
    }
  }
  EXPECT_EQ(ends, lines) << label;
}

std::string Drawn(const LeagueStandings& s) {
  ResetAll();
  Wire wire;
  LeagueDrawEntries(s);
  LeagueDrawTitle(s);
  LeagueDrawChampion(s);
  return wire.Take();
}

TEST(LeagueStandings, HostileNamesAreShownPrintableEverywhere) {
  TempDir dir;
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Lea", "Tazvik.Lea");
  for (const LeagueHostileName& c : LeagueHostileNames()) {
    const LeagueStandings raw = With(c.bytes), shown = With(c.shown);
    ASSERT_EQ(Name(c.shown).len, c.shown.size()) << c.label;

    const std::string text = LeagueStandingsText(raw);
    EXPECT_EQ(text, LeagueStandingsText(shown)) << c.label;
    ExpectOnlyLineEnds(text, 2 + kLeaguePlaces + 2, c.label);  // and the champion after a blank line
    LeagueStandingsFiles rawFiles, shownFiles;
    LeagueStandingsRender(raw, dir.path, rawFiles);
    LeagueStandingsRender(shown, dir.path, shownFiles);
    EXPECT_EQ(rawFiles.ans, shownFiles.ans) << c.label;
    EXPECT_EQ(rawFiles.html, shownFiles.html) << c.label;
    EXPECT_EQ(Drawn(raw), Drawn(shown)) << c.label;

    // status, on the sysop's terminal: UTF-8 lines, the names printable.
    const std::string status = LeagueTerminalText(text);
    EXPECT_EQ(status, LeagueTerminalText(LeagueStandingsText(shown))) << c.label;
    EXPECT_EQ(static_cast<size_t>(std::count(status.begin(), status.end(), '\n')), 2 + kLeaguePlaces + 2) << c.label;
    LeagueRosterMember member;
    member.address = LeagueAddress{77, 1, 2, 0};
    member.bbs = Name(c.bytes);
    const std::string line = LeagueTerminalMember(member, "not heard from");
    EXPECT_EQ(line, "  77:1/2           " + c.shown + std::string(30 - c.shown.size(), ' ') + " not heard from\n")
        << c.label;
    // Its own rule too, for text that no writer made printable first.
    for (const std::string& out : {status, line, LeagueTerminalText(c.bytes)}) {
      for (unsigned char b : out) EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << c.label << ": " << int(b);
    }

    // The door's data: as many lines as ever, and it reads back as shown.
    const std::string data = LeagueTableData(raw);
    EXPECT_EQ(data, LeagueTableData(shown)) << c.label;
    ExpectOnlyLineEnds(data, 2 + 4 * kLeaguePlaces + 4, c.label);
    dir.Write(kLeagueDataFile, data);
    LeagueStandings back;
    ASSERT_TRUE(LeagueTableRead((dir.path + "/" + kLeagueDataFile).c_str(), back)) << c.label;
    EXPECT_EQ(LeagueTableData(back), data) << c.label;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.entry[0].name.ch), back.entry[0].name.len), c.shown)
        << c.label;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.champion.name.ch), back.champion.name.len), c.shown)
        << c.label;
    EXPECT_TRUE(back.entry[0].record == raw.entry[0].record) << c.label;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.entry[1].bbs.ch), back.entry[1].bbs.len), c.shown)
        << c.label;
    EXPECT_EQ(back.entry[2].score, 0) << c.label << ": a row no packet carries";
  }
}

// The standings from the packets a member holds show the names printable,
// whatever an older state kept.
TEST(LeagueStandings, ComputedNamesArePrintable) {
  const LeagueAddress hub{77, 1, 1, 0};
  const LeagueKeyPair keys = SeededKeys(1);
  for (const LeagueHostileName& c : LeagueHostileNames()) {
    LeagueState state;
    LeagueStateStart(state, "SNAKE", hub, keys.publicKey, hub, keys.publicKey);
    LeagueRosterMember m;
    m.address = hub;
    m.bbs = Name(c.bytes);
    LeagueStateSetRoster(state, 1, {m});
    LeagueHeld held;
    held.scores.season = 1;
    held.scores.sender = hub;
    held.scores.count = 1;
    held.scores.entry[0] = LeagueEntry{500, Name(c.bytes), {}, 0};
    held.scores.entry[0].record.bytes[0] = 1;
    held.verdict[0] = kLeagueVerdictTaken;  // as an older state might hold it
    state.held[hub] = held;
    LeagueStandings s;
    LeagueStandingsCompute(state, s);
    EXPECT_TRUE(s.entry[0].name == Name(c.shown)) << c.label;
    EXPECT_TRUE(s.entry[0].bbs == Name(c.shown)) << c.label;
  }
}

// Anything but the writer's own lines is refused whole: the file an older
// writer made from a hostile name, a line too many or too few, other line
// ends, numbers with more than digits, texts over their length.
TEST(LeagueStandings, DataFileIsReadStrictly) {
  LeagueStandings sample = With("Ann \xdb");
  const std::string good = LeagueTableData(sample);
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string b = good;
    const size_t at = b.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? b : b.replace(at, from.size(), to);
  };
  std::string lfOnly;
  for (char ch : good) {
    if (ch != '\r') lfOnly += ch;
  }
  LeagueStandings longest = sample;
  longest.league = Text20(std::string(20, 'L').c_str());
  longest.season = 2147483647;
  for (LeagueStandingsEntry& e : longest.entry) {
    e = LeagueStandingsEntry{2147483647, Text30(std::string(30, '\xb0').c_str()), Text30(std::string(30, 'B').c_str()),
                             {}};
    memset(e.record.bytes, 0xFF, kDigestBytes);
  }
  longest.championSeason = 2147483647;
  longest.champion = longest.entry[0];
  longest.champion.record = Digest{};
  char hex[kDigestHexLength + 1];
  DigestHex(sample.entry[0].record, hex);
  const std::string record = hex;
  // The format before the records and the champion: 47 lines.
  std::string older = good.substr(0, 0);
  {
    LeagueStandings plain = sample;
    std::string t = "SNAKE\r\n3\r\n";
    for (const LeagueStandingsEntry& e : plain.entry) {
      t += std::to_string(e.score) + "\r\n" + std::string(reinterpret_cast<const char*>(e.name.ch), e.name.len) + "\r\n" +
           std::string(reinterpret_cast<const char*>(e.bbs.ch), e.bbs.len) + "\r\n";
    }
    older = t;
  }
  struct Case {
    const char* label;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"as written", good, true},
      {"every text and number at its longest", LeagueTableData(longest), true},
      {"rows forged by an older writer", replaced("Ann \xdb", "x\r\nHub BBS\r\n2000000000\r\nHank"), false},
      {"an ESC in a name", replaced("Ann \xdb", "\x1b[2J"), false},
      {"a lone LF in a name", replaced("Ann \xdb", "A\nB"), false},
      {"a lone CR in a name", replaced("Ann \xdb", "A\rB"), false},
      {"a SUB in a name", replaced("Ann \xdb", "A\x1a"), false},
      {"the champion missing", good.substr(0, good.rfind("\r\n2\r\n1200\r\n") + 2), false},
      {"a line too many", good + "\r\n", false},
      {"no CR LF at the end", good.substr(0, good.size() - 2), false},
      {"LF line ends", lfOnly, false},
      {"a blank before a score", replaced("\r\n900\r\n", "\r\n 900\r\n"), false},
      {"a score of more than digits", replaced("\r\n900\r\n", "\r\n9e2\r\n"), false},
      {"a negative score", replaced("\r\n900\r\n", "\r\n-900\r\n"), false},
      {"a score over 32 bits", replaced("\r\n900\r\n", "\r\n2147483648\r\n"), false},
      {"season 0", replaced("SNAKE\r\n3\r\n", "SNAKE\r\n0\r\n"), false},
      {"a name of 31", replaced("Ann \xdb", std::string(31, 'N')), false},
      {"a league id of 21", replaced("SNAKE", std::string(21, 'S')), false},
      {"a record of 63 digits", replaced(record, record.substr(1)), false},
      {"a record in capitals", replaced(record, "AB" + record.substr(2)), false},
      {"a record of more than digits", replaced(record, "zz" + record.substr(2)), false},
      {"the champion's season not a number", replaced("\r\n2\r\n1200\r\n", "\r\ntwo\r\n1200\r\n"), false},
      {"the format before records and champions", older, false},
      {"empty", "", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.Write("t.dat", c.bytes);
    LeagueStandings s;
    EXPECT_EQ(LeagueTableRead((dir.path + "/t.dat").c_str(), s), c.ok) << c.label;
    if (c.ok) {
      EXPECT_EQ(LeagueTableData(s), c.bytes) << c.label;
    } else {
      EXPECT_EQ(LeagueTableData(s), LeagueTableData(LeagueStandings{})) << c.label << ": half read";
    }
  }
}

// The .ans is the same bytes on every BBS, whatever day each writes it:
// its SAUCE date is that of the newest packet shown, in UTC.
TEST(LeagueStandings, AnsIsDatedByItsPacketsNotByTheDayWritten) {
  struct Case {
    int64_t made;
    const char* date;
  } cases[] = {{0, "19700101"}, {1797551999, "20261217"}, {1797552000, "20261218"}};
  for (const Case& c : cases) {
    TempDir dir;
    LeagueStandings s = With("Ann");
    s.made = c.made;
    ASSERT_TRUE(LeagueStandingsWriteAll(s, dir.path));
    const std::string ans = dir.Read("Tazvik-league.ans");
    ASSERT_GT(ans.size(), 128u);
    const std::string record = ans.substr(ans.size() - 128);
    ASSERT_EQ(record.substr(0, 7), "SAUCE00");
    EXPECT_EQ(record.substr(82, 8), c.date) << c.made;
  }
}

}  // namespace
