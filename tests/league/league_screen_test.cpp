// The league's screen in the door: shown after the hall of fame only where
// league.ini and the standings the tool wrote are both in the door
// directory; the standings file reads back as written.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/connection.h"
#include "door/door.h"
#include "door/input.h"
#include "game/watch.h"
#include "league/screen.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"
#include "tests/support/league.h"

namespace {

LeagueStandings Sample() {
  LeagueStandings s;
  s.league = Text20("SNAKE");
  s.season = 4;
  s.entry[0] = LeagueStandingsEntry{950, Text30("Bo"), Text30("Bravo BBS"), {}};
  s.entry[1] = LeagueStandingsEntry{900, Text30("Ann \xdb"), Text30("Alpha BBS"), {}};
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

// The last season's champion, centred below the league's title, its name
// and BBS printable; before a season has ended, nothing there.
TEST(LeagueScreen, NamesTheLastSeasonsChampion) {
  struct Case {
    const char* label;
    uint32_t season;
    const char* name;
    const char* bbs;
    std::string shown;  // empty: no champion's line at all
  } cases[] = {
      {"no season ended yet", 0, "", "", ""},
      {"season 3's", 3, "Bo", "Bravo BBS", Esc("[21;28H") + "Champion of season 3: Bo" + Esc("[22;32H") + "of Bravo BBS, 800"},
      {"control bytes in the names", 3, "B\x1b[2Jo", "Br\x07" "avo BBS",
       Esc("[21;26H") + "Champion of season 3: B [2Jo" + Esc("[22;31H") + "of Br avo BBS, 800"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("Tazvik.Lea", "LEAGUE SCREEN");
    dir.Write("league.ini", "[league]\n");
    LeagueStandings standings = Sample();
    standings.championSeason = c.season;
    if (c.season) standings.champion = LeagueStandingsEntry{800, Text30(c.name), Text30(c.bbs), {}};
    dir.Write(kLeagueDataFile, LeagueTableData(standings));
    ResetAll();
    Wire wire;
    DoorStuffKeys(Text("x"));
    {
      ChangeDir cd(dir.path);
      LeagueShowStandings();
    }
    const std::string sent = wire.Take();
    ASSERT_NE(sent.find("LEAGUE SCREEN"), std::string::npos) << c.label;
    if (c.shown.empty()) {
      EXPECT_EQ(sent.find("Champion"), std::string::npos) << c.label << ": " << sent;
    } else {
      EXPECT_NE(sent.find(c.shown), std::string::npos) << c.label << ": " << sent;
    }
    EXPECT_EQ(sent.find('\x07'), std::string::npos) << c.label;
  }
}

// The viewer's second list: the league's standings, each place whose game
// tazvik-league keeps in league-games/, played on the league's levels
// kept there (not the door's own, which differ here), its names printable.
// A record altered on disk is not offered.
TEST(LeagueScreen, TheViewerOffersTheLeaguesGames) {
  ManualClock clock;
  TempDir dir;
  for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) {
    dir.CopyFixture(std::string("e2e/") + screen, screen);
  }
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Lea", "Tazvik.Lea");
  dir.CopyFixture("e2e/corridor.lvl", "Tazvik.1");  // this door's own levels: not the league's
  dir.Write("league.ini", "[league]\n");
  std::filesystem::create_directories(dir.path + "/league-games");
  const std::vector<std::vector<uint8_t>> levels = GameLevelBytes();
  for (size_t i = 0; i < levels.size(); i++) {
    dir.Write("league-games/Tazvik." + std::to_string(i + 1), std::string(levels[i].begin(), levels[i].end()));
  }
  const std::string hostile = LeagueHostileNames()[0].bytes, shown = LeagueHostileNames()[0].shown;
  const std::vector<uint8_t> bea = GameRecordBytes(hostile, 950, kGameEnd, 3), ann = GameRecordBytes("Ann", 900);
  for (const std::vector<uint8_t>* r : {&bea, &ann}) {
    dir.Write("league-games/" + RecordFileName(*r), std::string(r->begin(), r->end()));
  }
  LeagueStandings s = Sample();
  s.entry[0] = LeagueStandingsEntry{950, Text30(hostile.c_str()), Text30("Bravo BBS"), GameEntry(bea).record};
  s.entry[1].record = GameEntry(ann).record;
  s.entry[2] = LeagueStandingsEntry{800, Text30("Cy"), Text30("Charlie BBS"), {}};  // no game kept
  dir.Write(kLeagueDataFile, LeagueTableData(s));
  // Ann's record altered on disk, still a record: its place is not offered.
  GameRecord changed;
  std::string why;
  ASSERT_TRUE(RecordRead(ann.data(), ann.size(), changed, why)) << why;
  changed.name = Text30("Anx");
  std::vector<uint8_t> altered;
  RecordWrite(changed, altered);
  dir.Write("league-games/" + RecordFileName(ann), std::string(altered.begin(), altered.end()));

  ResetForGame();
  ChangeDir cd(dir.path);
  Wire wire;
  WatchShelf shelf;
  ASSERT_TRUE(LeagueWatchShelf(shelf));
  EXPECT_FALSE(shelf.path[0].empty());
  EXPECT_TRUE(shelf.path[1].empty()) << "an altered record";
  EXPECT_TRUE(shelf.path[2].empty()) << "a place without a game";
  // No game of the hall of fame: the league's list, and its first game
  // watched to its end (the caller then stays away).
  DoorStuffKeys(Text(" "));
  WatchSetup setup;
  setup.league = LeagueWatchShelf;
  WatchRun(setup);
  const std::string sent = wire.Take();
  EXPECT_NE(sent.find("L E A G U E"), std::string::npos);
  EXPECT_NE(sent.find("8 2 choose a game, H the hall of fame's, any other key watches it, ESC leaves"),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[4;12H") + shown), std::string::npos) << "the name printable";
  EXPECT_EQ(sent.find(hostile), std::string::npos);
  EXPECT_EQ(sent.find("Ann"), std::string::npos) << "the altered game listed";
  EXPECT_EQ(sent.find("Anx"), std::string::npos) << "the altered game listed";
  EXPECT_NE(sent.find("GAMEOVER"), std::string::npos) << "the game played to its end, its screens the door's" ;
  EXPECT_NE(sent.find("950"), std::string::npos);
  // With a game of its own in the hall of fame, that list comes first,
  // and L goes to the league's, H back.
  WriteGameTable(dir, {{700, "Hal"}});
  ResetForGame();
  {
    Wire fame;
    DoorStuffKeys(Text("lH"));
    WatchRun(setup);
    const std::string both = fame.Take();
    const size_t keys = both.find("8 2 choose a game, L the league's, any other key watches it, ESC leaves");
    const size_t league = both.find("L E A G U E", keys == std::string::npos ? 0 : keys);
    ASSERT_NE(keys, std::string::npos);
    ASSERT_NE(league, std::string::npos);
    EXPECT_NE(both.find("FAME", league), std::string::npos) << "back to the hall of fame";
  }
  // Without a league, the same door has nothing to watch.
  std::filesystem::remove(dir.path + "/league.ini");
  EXPECT_FALSE(LeagueWatchShelf(shelf));
}

}  // namespace
