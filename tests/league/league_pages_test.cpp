// The hall of fame's and the league's bulletins side by side: their pages
// list the same places (the ones their pictures show, so an empty place
// is in neither list), and an art viewer reads the SAUCE record of both
// .ans files.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "league/standings.h"
#include "text/sauce.h"
#include "tests/support/harness.h"
#include "tools/bulletin.h"

namespace {

struct Place {
  int32_t score;
  const char* name;
};

// The place numbers a page's list gives, in order: <ol> items counted
// (an item's value="N" wins), table rows by their first cell.
std::vector<int> FameListed(const std::string& html) {
  std::vector<int> places;
  std::string list = html.substr(html.find("<ol>"));
  std::regex item(R"re(<li(?: value="(\d+)")?>)re");
  int next = 1;
  for (std::sregex_iterator it(list.begin(), list.end(), item), end; it != end; ++it) {
    int place = (*it)[1].matched ? std::stoi((*it)[1]) : next;
    places.push_back(place);
    next = place + 1;
  }
  return places;
}

std::vector<int> LeagueListed(const std::string& html) {
  std::vector<int> places;
  std::regex row(R"(<tr><td>(\d+)</td>)");
  for (std::sregex_iterator it(html.begin(), html.end(), row), end; it != end; ++it) places.push_back(std::stoi((*it)[1]));
  return places;
}

TEST(Pages, HallOfFameAndLeagueListTheSamePlaces) {
  struct Case {
    const char* what;
    std::vector<Place> places;  // from place 1 on; the rest empty
    std::vector<int> listed;
  };
  const Case cases[] = {
      {"a new table", {}, {}},
      {"two places taken", {{950, "Bo"}, {900, "Ann"}}, {1, 2}},
      {"all fifteen", std::vector<Place>(15, Place{10, "X"}), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    ResetAll();
    TempDir dir;
    HighScoreTable table{};
    LeagueStandings standings;
    standings.league = Text20("SNAKE");
    for (size_t i = 0; i < c.places.size(); i++) {
      table.entry[i].score = c.places[i].score;
      table.entry[i].name = Text30(c.places[i].name);
      standings.entry[i] = LeagueStandingsEntry{c.places[i].score, Text30(c.places[i].name), Text30("Alpha BBS")};
    }
    ConsoleSnapshot shot;
    BulletinPicture(table, dir.path, shot);
    EXPECT_EQ(FameListed(BulletinHtml(table, shot)), c.listed) << c.what;
    LeagueStandingsFiles files;
    LeagueStandingsRender(standings, dir.path, files);
    EXPECT_EQ(LeagueListed(files.html), c.listed) << c.what;
  }
}

// A hand-made table with an empty place among the others: the list keeps
// the places' numbers.
TEST(Pages, HallOfFameListKeepsThePlaceNumbers) {
  ResetAll();
  TempDir dir;
  HighScoreTable table{};
  table.entry[0].score = 50;
  table.entry[0].name = Text30("Ann");
  table.entry[2].name = Text30("Bob");
  ConsoleSnapshot shot;
  BulletinPicture(table, dir.path, shot);
  const std::string html = BulletinHtml(table, shot);
  EXPECT_EQ(FameListed(html), (std::vector<int>{1, 3}));
  EXPECT_NE(html.find("<li value=\"3\">Bob</li>"), std::string::npos);
}

// ansilove (Debian's package, scripts/deps.sh installs it) prints the
// record it finds; without one it prints no title.
TEST(Pages, AnsiloveReadsTheSauceOfBothAnsFiles) {
  std::string version;
  ASSERT_EQ(RunShell("ansilove -v", version), 0) << "ansilove (scripts/deps.sh installs it): " << version;
  char today[9];
  SauceToday(today);
  TempDir dir;
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Fam", "Tazvik.Fam");
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Lea", "Tazvik.Lea");
  HighScoreTable table{};
  table.entry[0].score = 50;
  table.entry[0].name = Text30("Ann");
  LeagueStandings standings;
  standings.league = Text20("SNAKE");
  standings.season = 4;
  standings.entry[0] = LeagueStandingsEntry{950, Text30("Bo"), Text30("Bravo BBS")};
  standings.made = 1797552000;  // the newest packet's time dates the league's
  ResetAll();
  ASSERT_TRUE(BulletinWriteAll(table, dir.path, "Alpha BBS"));
  ASSERT_TRUE(LeagueStandingsWriteAll(standings, dir.path));
  struct Case {
    const char* file;
    std::string title, group, date;
  };
  const Case cases[] = {
      {"Tazvik-fame.ans", "Tazvik hall of fame", "Alpha BBS", today},
      {"Tazvik-league.ans", "Tazvik league SNAKE, season 4", "SNAKE", "20261218"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_EQ(RunShell("ansilove -s " + Quote(dir.path + "/" + c.file), out), 0) << out;
    for (const std::string& field : std::vector<std::string>{"Id: SAUCE v00", "Title: " + c.title, "Group: " + c.group,
                                     "Date: " + c.date, "Datatype: 1", "Filetype: 1", "Tinfo1: 80",
                                     "Tinfo2: 25", "Tinfos: IBM VGA"}) {
      EXPECT_NE(out.find(field), std::string::npos) << c.file << ": " << field << "\n" << out;
    }
  }
}

}  // namespace
