// The hall-of-fame bulletins.
#include "tools/bulletin.h"

#include "console/html.h"
#include "door/door.h"
#include "game/colours.h"
#include "tools/picture.h"
#include "game/screen.h"
#include "sys/textfile.h"
#include "sys/files.h"
#include "sys/path.h"
#include "sys/wholefile.h"
#include "text/sauce.h"

#include <cerrno>
#include <cstring>


// Whether the row holds `word` (any case) from column x (1-based).
static bool WordAt(const ConsoleSnapshot& shot, int y, int x, const char* word) {
  for (int i = 0; word[i] != 0; i++) {
    if (x + i > kConsoleColumns) return false;
    uint8_t ch = shot.cells[y - 1][x + i - 1].ch;
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch - 'A' + 'a');
    if (ch != static_cast<uint8_t>(word[i])) return false;
  }
  return true;
}

// A screen's "Press any key..." means nothing outside the door: blanked
// with what follows it up to a gap of two blanks, its background kept.
static void LeaveOutKeyHint(ConsoleSnapshot& shot) {
  for (int y = 1; y <= kConsoleRows; y++) {
    for (int x = 1; x <= kConsoleColumns; x++) {
      if (!WordAt(shot, y, x, "press any key")) continue;
      int end = x;  // the first cell left as it is
      while (end <= kConsoleColumns && !WordAt(shot, y, end, "  ")) end++;
      for (int i = x; i < end; i++) shot.cells[y - 1][i - 1].ch = ' ';
      x = end;
    }
  }
}

void BulletinScreenPicture(const std::string& dir, const char* name, const char* title,
                           const std::function<void()>& draw, ConsoleSnapshot& shot) {
  std::string screen = RtPathJoin(dir, name);
  PictureDraw(
      [&] {
        RtFile file;
        if (RtOpenRead(file, screen.c_str())) {
          RtClose(file);
          ShowScreenAt(screen.c_str(), Text(name));
        } else {
          DoorSetColor(kColorScreen);
          DoorClrScr();
          DoorGotoXY(12, 2);
          DoorWrite(Text(title));
        }
        draw();
      },
      shot);
  LeaveOutKeyHint(shot);
}

void BulletinPicture(const HighScoreTable& table, const std::string& dir, ConsoleSnapshot& shot) {
  BulletinScreenPicture(dir, "Tazvik.Fam", "Tazvik hall of fame",
                        [&] { HighScoreDrawEntries(table, kHighScoreNoPlace); }, shot);
}

// Bytes a terminal would act on instead of showing.
static bool IsBlank(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

// The colour code DoorSetColor sends, which every terminal and the mirror
// take the same way.
static std::string ColorCode(uint8_t attr) {
  const Text code = DoorAnsiColor(attr);
  return std::string(reinterpret_cast<const char*>(code.ch), code.len);
}

std::string BulletinAns(const ConsoleSnapshot& shot) {
  // Cleared in the bottom-right cell's colour: that cell is never written,
  // so the clear is what paints its background.
  const uint8_t cleared = shot.cells[kConsoleRows - 1][kConsoleColumns - 1].attr & ~kAttrBlink;
  std::string out = ColorCode(cleared) + "\x1b[2J";
  int current = cleared;
  for (int y = 1; y <= kConsoleRows; y++) {
    // The bottom-right cell scrolls a terminal that wraps at once.
    int last = y == kConsoleRows ? kConsoleColumns - 1 : kConsoleColumns;
    auto needed = [&](int x) {
      ConsoleCell c = shot.cells[y - 1][x - 1];
      return !((IsBlank(c.ch) || TextIsControl(c.ch)) && ((c.attr ^ cleared) & 0x70) == 0);
    };
    int first = 1;
    while (first <= last && !needed(first)) first++;
    while (last >= first && !needed(last)) last--;
    if (first > last) continue;
    out += "\x1b[" + std::to_string(y) + ";" + std::to_string(first) + "H";
    for (int x = first; x <= last; x++) {
      ConsoleCell c = shot.cells[y - 1][x - 1];
      bool blank = IsBlank(c.ch) || TextIsControl(c.ch);
      // A blank shows only its background.
      if (c.attr != current && !(blank && ((c.attr ^ current) & 0x70) == 0)) {
        out += ColorCode(c.attr);
        current = c.attr;
      }
      out += static_cast<char>(blank ? ' ' : c.ch);
    }
  }
  return out + ColorCode(7) + "\x1b[" + std::to_string(kConsoleRows) + ";1H";
}

std::string BulletinPlain(const uint8_t* bytes, int count) {
  std::string out;
  for (int i = 0; i < count; i++) out += static_cast<char>(TextIsControl(bytes[i]) ? ' ' : bytes[i]);
  return out;
}

static void TrimRight(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

std::string BulletinEntryLine(int place, int32_t score, const Text30& name) {
  char head[8];
  snprintf(head, sizeof head, "%2d.", place);
  std::string digits = score > 0 ? std::to_string(score) : "";
  std::string line = head + std::string(digits.size() < 11 ? 11 - digits.size() : 0, ' ') + digits + "  " +
                     BulletinPlain(name.ch, name.len);
  TrimRight(line);
  return line;
}

std::string BulletinText(const HighScoreTable& table) {
  std::string out = "Tazvik hall of fame\r\n\r\n";
  for (int i = 0; i < kHighScoreEntries; i++) {
    out += BulletinEntryLine(i + 1, table.entry[i].score, table.entry[i].name) + "\r\n";
  }
  return out;
}

std::string BulletinHtml(const HighScoreTable& table, const ConsoleSnapshot& shot) {
  std::string out = ConsoleHtmlPageStart("Tazvik hall of fame") + "<h1>Tazvik hall of fame</h1>\n" +
                    ConsoleHtmlScreen(shot, "fame", "The hall of fame as callers see it");
  // The same list as text, for readers and searches that cannot see the
  // picture: the places the picture shows, as the league's page lists them.
  out += "<h2>The fifteen best</h2>\n<ol>\n";
  int listed = 0;
  for (int place = 1; place <= kHighScoreEntries; place++) {
    const HighScoreEntry& e = table.entry[place - 1];
    if (e.score <= 0 && e.name.Empty()) continue;
    std::string name = ConsoleUtf8(e.name.ch, e.name.len);
    // Empty places come last in a table the door wrote; a hand-made one
    // may have one earlier, and the numbers still follow the places.
    out += ++listed == place ? "<li>" : "<li value=\"" + std::to_string(place) + "\">";
    out += (e.score > 0 ? std::to_string(e.score) : std::string()) + (e.score > 0 && !name.empty() ? " " : "") +
           ConsoleHtmlEscape(name) + "</li>\n";
  }
  return out + "</ol>\n" + ConsoleHtmlPageEnd();
}

bool BulletinReplace(const std::string& dir, const char* name, const std::string& bytes) {
  return RtReplaceWhole(RtPathJoin(dir, name).c_str(), bytes.data(), bytes.size());
}

// Writes the three into dir, the picture drawn from screenDir's screen;
// what could not be written, with the reason, or "" when all were.
static std::string WriteAll(const HighScoreTable& table, const std::string& screenDir, const std::string& dir,
                            const char* bbs) {
  ConsoleSnapshot shot;
  BulletinPicture(table, screenDir, shot);
  const std::string bytes[] = {SauceAppend(BulletinAns(shot), "Tazvik hall of fame", bbs), BulletinText(table),
                               BulletinHtml(table, shot)};
  const char* const names[] = {kBulletinAns, kBulletinText, kBulletinHtml};
  std::string failed;
  int failures = 0;
  int why = 0;
  for (int i = 0; i < 3; i++) {
    if (BulletinReplace(dir, names[i], bytes[i])) continue;
    if (failures++ == 0) why = errno;
    failed += (failed.empty() ? "" : ", ") + RtPathJoin(dir, names[i]);
  }
  if (failures == 0) return "";
  return std::string(failures == 1 ? "bulletin " : "bulletins ") + failed + " not written: " + strerror(why);
}

bool BulletinWriteAll(const HighScoreTable& table, const std::string& dir, const char* bbs) {
  return WriteAll(table, dir, dir, bbs).empty();
}

std::string BulletinWriteBeside(const HighScoreTable& table, const char* bbs) {
  // The table's name in the door directory, as the game keeps it.
  char real[kRtPathMax];
  RtRealName("Tazvik.HiS", real);
  return WriteAll(table, ".", RtDirOf(real), bbs);
}
