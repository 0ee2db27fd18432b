// The league's standings screen.
#include "league/screen.h"

#include "door/door.h"
#include "door/input.h"
#include "game/areas.h"
#include "game/colours.h"
#include "game/highscore.h"
#include "game/screen.h"
#include "sys/dir.h"
#include "sys/fileops.h"
#include "sys/path.h"
#include "tools/checker.h"

static_assert(kAreaLeagueEntries.bottom - kAreaLeagueEntries.top + 1 == kLeaguePlaces, "a row per place");
static_assert(kAreaLeagueNameColumn + Text30::Capacity() < kAreaLeagueBbsColumn, "names and BBSes apart");
static_assert(kAreaLeagueBbsColumn + Text30::Capacity() - 1 == kAreaLeagueEntries.right, "the longest BBS fits");
static_assert(kAreaLeagueTitle.right - kAreaLeagueTitle.left + 1 == 34, "\"League XXXXXXXX, season 2147483647\"");
static_assert(kAreaLeagueChampion.right - kAreaLeagueChampion.left + 1 == 31 + Text30::Capacity(),
              "\"Champion of season 2147483647: \" and the longest name");
static_assert(kAreaLeagueChampion.bottom == kAreaLeagueChampion.top + 1, "the name, then the BBS and the score");

// Names come from other BBSes: drawn printable whatever the file held.
static void DrawPlace(int place, const LeagueStandingsEntry& e, bool highlighted) {
  const int16_t row = static_cast<int16_t>(kAreaLeagueEntries.top + place - 1);
  const uint8_t colour = place % 2 == 1 ? kColorEntryOdd : kColorEntryEven;
  DoorSetColor(highlighted ? static_cast<uint8_t>(colour | kAttrBlink) : colour);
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

void LeagueDrawEntries(const LeagueStandings& standings, int highlight) {
  for (int place = 1; place <= kLeaguePlaces; place++) {
    DrawPlace(place, standings.entry[place - 1], place == highlight);
  }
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

static void Centred(const Text& text, int row) {
  const int width = kAreaLeagueChampion.right - kAreaLeagueChampion.left + 1;
  DoorGotoXY(static_cast<int16_t>(kAreaLeagueChampion.left + (width - text.len) / 2), static_cast<int16_t>(row));
  DoorWrite(text);
}

void LeagueDrawChampion(const LeagueStandings& standings) {
  if (standings.championSeason == 0) return;
  Text name("Champion of season ");
  name.Append(NumberText(static_cast<int32_t>(standings.championSeason)));
  name.Append(": ");
  name.Append(TextPrintable(standings.champion.name));
  Text bbs("of ");
  bbs.Append(TextPrintable(standings.champion.bbs));
  bbs.Append(", ");
  bbs.Append(NumberText(standings.champion.score));
  DoorSetColor(kColorLeagueTitle);
  Centred(name, kAreaLeagueChampion.top);
  Centred(bbs, kAreaLeagueChampion.bottom);
}

void LeagueShowStandings() {
  if (RtPathKindOf("league.ini") != kRtPathFile) return;
  LeagueStandings standings;
  if (!LeagueTableRead(kLeagueDataFile, standings)) return;
  ShowScreen(Text("Tazvik.Lea"));
  LeagueDrawEntries(standings);
  LeagueDrawTitle(standings);
  LeagueDrawChampion(standings);
  DoorReadKeyCode();
}

bool LeagueWatchShelf(WatchShelf& shelf) {
  shelf = WatchShelf{};
  if (RtPathKindOf("league.ini") != kRtPathFile) return false;
  LeagueStandings standings;
  if (!LeagueTableRead(kLeagueDataFile, standings)) return false;
  shelf.levelsDir = kCheckLeagueGames;
  // A place is offered only with the very record its line names.
  LeagueStandings shown = standings;
  for (int i = 0; i < kLeaguePlaces; i++) {
    const Digest& d = standings.entry[i].record;
    shown.entry[i] = LeagueStandingsEntry{};
    if (standings.entry[i].score <= 0 || d == Digest{}) continue;
    char hex[kDigestHexLength + 1];
    DigestHex(d, hex);
    const std::string path = RtPathJoin(kCheckLeagueGames, std::string(hex) + kRecordSuffix);
    std::vector<uint8_t> bytes;
    std::string why;
    Digest got;
    if (!RtReadRegular(path.c_str(), kRecordMaxBytes + 1, bytes)) continue;
    DigestOf(bytes.data(), bytes.size(), got);
    if (!(got == d) || !RecordRead(bytes.data(), bytes.size(), shelf.record[i], why)) continue;
    shelf.path[i] = path;
    shown.entry[i] = standings.entry[i];
  }
  shelf.draw = [shown](int place) {
    ShowScreen(Text("Tazvik.Lea"));
    LeagueDrawEntries(shown, place);
    LeagueDrawTitle(shown);
    WatchDrawKeys('H');
  };
  return true;
}
