// The league's screen in the door: shown after the hall of fame only where
// league.ini and the standings the tool wrote are both in the door
// directory; the standings file reads back as written.
#include <gtest/gtest.h>

#include "door/door.h"
#include "door/input.h"
#include "league/screen.h"
#include "tests/support/harness.h"

namespace {

LeagueStandings Sample() {
  LeagueStandings s;
  s.league = Text20("SNAKE");
  s.season = 4;
  s.entry[0] = LeagueStandingsEntry{950, Text30("Bo"), Text30("Bravo BBS")};
  s.entry[1] = LeagueStandingsEntry{900, Text30("Ann \xdb"), Text30("Alpha BBS")};
  return s;
}

TEST(LeagueScreen, StandingsFileReadsBackAsWritten) {
  TempDir dir;
  dir.Write(kLeagueDataFile, LeagueTableData(Sample()));
  LeagueStandings s;
  ASSERT_TRUE(LeagueTableRead((dir.path + "/" + kLeagueDataFile).c_str(), s));
  EXPECT_EQ(LeagueTableData(s), LeagueTableData(Sample()));
  EXPECT_TRUE(s.entry[1].name == "Ann \xdb");
  EXPECT_EQ(s.season, 4u);
  dir.Write("bad.dat", "SNAKE\r\nfour\r\n");
  EXPECT_FALSE(LeagueTableRead((dir.path + "/bad.dat").c_str(), s));
  EXPECT_FALSE(LeagueTableRead((dir.path + "/missing.dat").c_str(), s));
}

// Shown with both files; with either missing nothing is sent and no key
// is waited for.
TEST(LeagueScreen, ShownOnlyWithALeague) {
  struct Case {
    const char* label;
    bool ini, standings;
    bool shown;
  } cases[] = {{"league", true, true, true}, {"no league.ini", false, true, false}, {"no standings", true, false, false}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("Tazvik.Lea", "LEAGUE SCREEN");
    if (c.ini) dir.Write("league.ini", "[league]\n");
    if (c.standings) dir.Write(kLeagueDataFile, LeagueTableData(Sample()));
    ResetAll();
    Wire wire;
    DoorStuffKeys(Text("x"));
    {
      ChangeDir cd(dir.path);
      LeagueShowStandings();
    }
    std::string sent = wire.Take();
    EXPECT_EQ(sent.find("LEAGUE SCREEN") != std::string::npos, c.shown) << c.label;
    EXPECT_EQ(sent.find(Esc("[4;7H") + "950" + Esc("[4;12H") + "Bo" + Esc("[4;44H") + "Bravo BBS") != std::string::npos,
              c.shown)
        << c.label << ": " << sent;
    EXPECT_EQ(sent.find("League SNAKE, season 4") != std::string::npos, c.shown) << c.label;
    EXPECT_EQ(DoorKeysWaiting(), c.shown ? 0 : 1) << c.label;
  }
}

}  // namespace
