// The league's standings screen.
#include "league/screen.h"

#include "door/door.h"
#include "door/input.h"
#include "game/areas.h"
#include "game/colours.h"
#include "game/highscore.h"
#include "game/screen.h"
#include "sys/dir.h"

static_assert(kAreaLeagueEntries.bottom - kAreaLeagueEntries.top + 1 == kLeaguePlaces, "a row per place");
static_assert(kAreaLeagueNameColumn + Text30::Capacity() < kAreaLeagueBbsColumn, "names and BBSes apart");
static_assert(kAreaLeagueBbsColumn + Text30::Capacity() - 1 == kAreaLeagueEntries.right, "the longest BBS fits");
static_assert(kAreaLeagueTitle.right - kAreaLeagueTitle.left + 1 == 34, "\"League XXXXXXXX, season 2147483647\"");

// Names come from other BBSes: drawn printable whatever the file held.
static void DrawPlace(int place, const LeagueStandingsEntry& e) {
  const int16_t row = static_cast<int16_t>(kAreaLeagueEntries.top + place - 1);
  DoorSetColor(place % 2 == 1 ? kColorEntryOdd : kColorEntryEven);
  if (e.score > 0) HighScoreDrawScore(e.score, kAreaLeagueScoreEnd, kAreaLeagueEntries.left, row);
  if (!e.name.Empty()) {
    DoorGotoXY(kAreaLeagueNameColumn, row);
    DoorWrite(TextPrintable(e.name));
  }
  if (!e.bbs.Empty()) {
    DoorGotoXY(kAreaLeagueBbsColumn, row);
    DoorWrite(TextPrintable(e.bbs));
  }
}

void LeagueDrawEntries(const LeagueStandings& standings) {
  for (int place = 1; place <= kLeaguePlaces; place++) DrawPlace(place, standings.entry[place - 1]);
}

void LeagueDrawTitle(const LeagueStandings& standings) {
  Text title("League ");
  title.Append(TextPrintable(standings.league));
  title.Append(", season ");
  title.Append(NumberText(static_cast<int32_t>(standings.season)));
  const int width = kAreaLeagueTitle.right - kAreaLeagueTitle.left + 1;
  DoorSetColor(kColorLeagueTitle);
  DoorGotoXY(static_cast<int16_t>(kAreaLeagueTitle.left + (width - title.len) / 2),
             static_cast<int16_t>(kAreaLeagueTitle.top));
  DoorWrite(title);
}

void LeagueShowStandings() {
  if (RtPathKindOf("league.ini") != kRtPathFile) return;
  LeagueStandings standings;
  if (!LeagueTableRead(kLeagueDataFile, standings)) return;
  ShowScreen(Text("Tazvik.Lea"));
  LeagueDrawEntries(standings);
  LeagueDrawTitle(standings);
  DoorReadKeyCode();
}
