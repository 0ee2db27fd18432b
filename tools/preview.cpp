// The designers' preview page.
#include "tools/preview.h"

#include <functional>
#include <map>
#include <vector>

#include "console/html.h"
#include "door/door.h"
#include "door/input.h"
#include "game/board.h"
#include "game/colours.h"
#include "game/flow.h"
#include "game/highscore.h"
#include "tools/picture.h"
#include "game/play.h"
#include "game/screen.h"
#include "sys/path.h"
#include "sys/textfile.h"
#include "text/codes.h"

// Builds one HTML page of the screens and levels of a door directory. PreviewPage passes Add a
// drawing function for each picture; Add runs it through PictureDraw and keeps the snapshot in a
// PreviewItem with its id and heading. The drawing functions report success through captured
// variables, which PreviewPage reads after Add returns to drop an item or extend its heading. The
// HTML is put together last, from the finished list, so the links and the pictures come in the
// same order.
struct PreviewItem {
  std::string id;
  std::string heading;
  ConsoleSnapshot shot;
};

// The table the hall of fame would list; empty when missing or malformed.
static HighScoreTable ReadTable(const std::string& dir, std::string& remark) {
  HighScoreTable table;
  HighScoreClear(table);
  RtFile file;
  if (!RtOpenRead(file, RtPathJoin(dir, "Tazvik.HiS").c_str())) {
    remark = "no Tazvik.HiS: the table is empty";
    return table;
  }
  bool ok = HighScoreRead(file, table);
  RtClose(file);
  if (!ok) {
    // Drops whatever was read before the bad score, so the picture shows an empty table and not
    // half of one.
    HighScoreClear(table);
    remark = "Tazvik.HiS has a malformed score; the game would end with runtime error 106";
  } else {
    remark = "the entries of Tazvik.HiS, place 1 blinking as a new entry does";
  }
  return table;
}

bool PreviewDrawLevel(const std::string& path) {
  if (!LoadLevelAt(path.c_str())) return false;
  // The snake at its start, as the level's first step shows it.
  DoorGotoXY(3, 2);
  DoorSetColor(kColorSnake);
  // A board cell is two screen columns wide: start column 2 begins at (2 - 1) * 2 + 1 = 3, so the
  // two characters fill screen columns 3 and 4.
  DoorWrite(Text("{}"));
  return true;
}

// Level 1 in play: the demonstration's first keys at the fastest pace,
// then the quit prompt answered, so the snake stays where they leave it.
static bool DrawInPlay(const std::string& dir) {
  RtFile file;
  if (!RtOpenRead(file, RtPathJoin(dir, "Tazvik.Rec").c_str())) return false;
  Text keys;
  // At most kPreviewPlayKeys are read from the first line; the two keys appended below come on top
  // of them.
  keys.len = static_cast<uint8_t>(RtReadLine(file, keys.ch, kPreviewPlayKeys));
  RtClose(file);
  if (!LoadLevelAt(RtPathJoin(dir, "Tazvik.1").c_str())) return false;
  keys.Append(kEsc);
  keys.Append('Y');
  DoorStuffKeys(keys);
  int32_t points = 0, elapsed = 0;
  PlayLevel(0, points, elapsed);  // the quit aborts; PictureDraw puts that back
  DoorDropKeysAfter(0);           // left when the snake crashed first
  return true;
}

static void Add(std::vector<PreviewItem>& items, const std::string& id, const std::string& heading,
                const std::function<void()>& draw) {
  items.push_back(PreviewItem{id, heading, {}});
  // The shot is filled in place, inside the vector, so draw must not add items itself: growth
  // could move the snapshot while it is being written.
  PictureDraw(draw, items.back().shot);
  if (items.back().shot.scrolls > 0) items.back().heading += " (scrolls the screen: drawn wrongly)";
}

// An empty list gives no heading either. The lines are escaped but the title is not, so it must be
// valid HTML already.
static std::string List(const char* title, const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  std::string out = "<p>" + std::string(title) + "</p>\n<ul>\n";
  for (const std::string& l : lines) out += "<li>" + ConsoleHtmlEscape(l) + "</li>\n";
  return out + "</ul>\n";
}

std::string PreviewPage(const std::string& dir, const CheckReport& report) {
  std::vector<PreviewItem> items;
  auto screen = [&](const char* name) { ShowScreenAt(RtPathJoin(dir, name).c_str(), Text(name)); };
  Add(items, "Tazvik.Ope", "Tazvik.Ope, the opening screen", [&] { screen("Tazvik.Ope"); });
  Add(items, "Tazvik.GOv", "Tazvik.GOv, game over, with the score box of a score of " + std::to_string(kPreviewScore),
      [&] {
        screen("Tazvik.GOv");
        FlowDrawScoreBox(kPreviewScore);
      });
  Add(items, "Tazvik.Wow", "Tazvik.Wow, a place in the hall of fame, with the name prompt", [&] {
    screen("Tazvik.Wow");
    HighScoreDrawPrompt();
  });
  std::string remark;
  // Comes before the Add below, whose heading includes the remark set here.
  HighScoreTable table = ReadTable(dir, remark);
  Add(items, "Tazvik.Fam", "Tazvik.Fam, the hall of fame, with " + remark, [&] {
    screen("Tazvik.Fam");
    HighScoreDrawEntries(table, 1);
  });

  bool played = false;
  Add(items, "in-play", "Tazvik.1 in play: the first " + std::to_string(kPreviewPlayKeys) + " keys of Tazvik.Rec",
      [&] { played = DrawInPlay(dir); });
  // Removes the item just added when the keys or level 1 could not be loaded, so this must stay
  // ahead of the next Add.
  if (!played) items.pop_back();

  std::map<long, std::string> levels;
  CheckLevelFiles(dir, levels);
  // The map is ordered by number, so Tazvik.2 comes before Tazvik.10.
  for (const auto& level : levels) {
    const std::string& name = level.second;
    bool loaded = false;
    Add(items, name, name + ", level " + std::to_string(level.first),
        [&] { loaded = PreviewDrawLevel(RtPathJoin(dir, name)); });
    // Unlike the picture in play, a rejected level keeps its place on the page, so the designer
    // sees that the file was found.
    if (!loaded) items.back().heading += " (rejected by the game)";
  }

  std::string out = ConsoleHtmlPageStart("Tazvik preview of " + dir) + "<h1>Tazvik: the screens and levels of " +
                    ConsoleHtmlEscape(dir) + "</h1>\n";
  out += List("Problems:", report.problems) + List("Notes:", report.notes);
  if (report.problems.empty()) out += "<p>Everything is playable.</p>\n";
  out += "<nav><ul>\n";
  for (const PreviewItem& item : items) {
    out += "<li><a href=\"#" + ConsoleHtmlEscape(item.id) + "\">" + ConsoleHtmlEscape(item.heading) + "</a></li>\n";
  }
  out += "</ul></nav>\n";
  for (const PreviewItem& item : items) out += ConsoleHtmlScreen(item.shot, item.id, item.heading);
  return out + ConsoleHtmlPageEnd();
}
