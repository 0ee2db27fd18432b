// Where the game draws over what a file shows: kScreenAreas, the one table
// of the areas over the screen files, and the result box over a level.
// The drawing code takes its coordinates from here, the checker warns
// about a screen that is not blank here, the tests hold both to it, and
// scripts/content/areas.py reads this file for the screen generator, so
// each entry keeps the one-line form {"file", left, top, right, bottom,
// "what"} with plain numbers. Columns 1-80, rows 1-25, bounds included.
#pragma once

struct ScreenArea {
  const char* screen;  // the file drawn over
  int left, top, right, bottom;
  const char* what;
};

// FlowDrawScoreBox: five rows of thirty cells, the score on the second.
constexpr ScreenArea kAreaScoreBox = {"Tazvik.GOv", 3, 2, 32, 6, "the score box"};
// HighScoreDrawPrompt and the name typed after it, to the end of the row.
constexpr ScreenArea kAreaNamePrompt = {"Tazvik.Wow", 1, 24, 80, 24, "the name prompt"};
// HighScoreDrawEntries: one row per place, the score ending in
// kAreaFameScoreEnd, the name (30 characters) from kAreaFameNameColumn.
constexpr ScreenArea kAreaFameEntries = {"Tazvik.Fam", 1, 4, 41, 18, "the fifteen entries"};
constexpr int kAreaFameScoreEnd = 9;
constexpr int kAreaFameNameColumn = 12;
// WatchDrawKeys: the viewer's keys under its list of the hall of fame.
constexpr ScreenArea kAreaWatchKeys = {"Tazvik.Fam", 1, 25, 79, 25, "the viewer's keys"};

// LeagueDrawStandings: the league's fifteen places like the hall of fame's,
// the BBS's name (30 characters) from kAreaLeagueBbsColumn; the league and
// its season centred on a row of their own, as wide as the longest
// ("League XXXXXXXX, season 2147483647").
constexpr ScreenArea kAreaLeagueEntries = {"Tazvik.Lea", 1, 4, 73, 18, "the fifteen league entries"};
constexpr int kAreaLeagueScoreEnd = 9;
constexpr int kAreaLeagueNameColumn = 12;
constexpr int kAreaLeagueBbsColumn = 44;
constexpr ScreenArea kAreaLeagueTitle = {"Tazvik.Lea", 24, 20, 57, 20, "the league and its season"};
// LeagueDrawChampion: the last season's first place on two rows, each
// centred, as wide as the longest ("Champion of season 2147483647: " and
// a name of 30; "of " a BBS of 30 ", " a score).
constexpr ScreenArea kAreaLeagueChampion = {"Tazvik.Lea", 10, 21, 70, 22, "the last season's champion"};
// WatchDrawKeys: the viewer's keys under its list of the league's games,
// where the hall of fame's list has them.
constexpr ScreenArea kAreaLeagueWatchKeys = {"Tazvik.Lea", 1, 25, 79, 25, "the viewer's keys"};
static_assert(kAreaLeagueWatchKeys.top == kAreaWatchKeys.top && kAreaLeagueWatchKeys.left == kAreaWatchKeys.left,
              "one drawing for both lists");

constexpr ScreenArea kScreenAreas[] = {kAreaScoreBox,      kAreaNamePrompt,  kAreaFameEntries,    kAreaWatchKeys,
                                       kAreaLeagueEntries, kAreaLeagueTitle, kAreaLeagueChampion, kAreaLeagueWatchKeys};

// Not over a screen: ShowLevelResult's box over the cleared playfield of
// any level, whose cells there nobody has to keep clear.
constexpr ScreenArea kAreaResultBox = {"Tazvik.N", 20, 8, 59, 17, "the level result box"};

constexpr bool ScreenAreaHolds(const ScreenArea& area, int column, int row) {
  return column >= area.left && column <= area.right && row >= area.top && row <= area.bottom;
}
