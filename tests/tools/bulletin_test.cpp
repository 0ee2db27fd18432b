// The hall-of-fame bulletins: the .txt and the .ans match the table, the
// .ans draws through the mirror without scrolling into the picture the
// game shows, the files are replaced whole beside the table after every
// change to it, and tazvik-check --bulletins writes them from a table.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "door/door.h"
#include "door/input.h"
#include "door/mirror.h"
#include "sys/dir.h"
#include "tools/bulletin.h"
#include "game/highscore.h"
#include "tests/support/harness.h"

namespace {

struct Entry {
  int32_t score;
  std::string name;
};

// What the door does after a rewrite, less the log.
void WriteBeside(const HighScoreTable& table) { BulletinWriteBeside(table); }

HighScoreTable Table(const std::vector<Entry>& entries) {
  HighScoreTable t;
  for (int i = 0; i < kHighScoreEntries; i++) {
    Entry e = i < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(i)] : Entry{0, ""};
    t.entry[i] = HighScoreEntry{e.score, Text30(e.name.c_str()), Text80("a comment, never shown")};
  }
  return t;
}

std::vector<Entry> Fifteen() {
  std::vector<Entry> t;
  for (int i = 0; i < 15; i++) t.push_back({123456789 - 1000 * i * i, "Player " + std::to_string(i + 1)});
  return t;
}

// Names in code page 437: accented letters, a block, box drawing, and 30
// characters long.
std::vector<Entry> Cp437Names() {
  return {{900, "Bj\x94rn \xB1\xDB"}, {800, "\xC9\xCD\xBB Fran\x87oise"}, {0, "Nameless score"},
          {-4, "Below zero"},      {700, ""},                            {600, std::string(30, '\xB2')}};
}

// The listing as the .txt has it: place, score to column 14, name.
std::string TextLine(int place, const Entry& e) {
  char head[4];
  snprintf(head, sizeof head, "%2d.", place);
  std::string score = e.score > 0 ? std::to_string(e.score) : "";
  std::string line = head + std::string(11 - score.size(), ' ') + score + "  " + e.name;
  while (line.back() == ' ') line.pop_back();
  return line;
}

struct TableCase {
  const char* label;
  std::vector<Entry> entries;
};

class BulletinTable : public ::testing::TestWithParam<TableCase> {
 protected:
  void SetUp() override { ResetAll(); }
};

TEST_P(BulletinTable, TextListsEveryPlace) {
  const TableCase& c = GetParam();
  std::string want = "Tazvik hall of fame\r\n\r\n";
  for (int i = 0; i < 15; i++) {
    Entry e = i < static_cast<int>(c.entries.size()) ? c.entries[static_cast<size_t>(i)] : Entry{0, ""};
    want += TextLine(i + 1, e) + "\r\n";
  }
  EXPECT_EQ(BulletinText(Table(c.entries)), want);
}

// Draws bytes through the mirror in the blocks a screen file is sent in.
void MirrorDraw(const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); at += 255) {
    std::string block = bytes.substr(at, 255);
    MirrorWrite(Text(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size())));
  }
}

TEST_P(BulletinTable, AnsDrawsTheHallOfFameWithoutScrolling) {
  const TableCase& c = GetParam();
  TempDir dir;
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Fam", "Tazvik.Fam");
  HighScoreTable table = Table(c.entries);
  ConsoleSnapshot picture;
  BulletinPicture(table, dir.path, picture);
  std::string ans = BulletinAns(picture);
  // Only codes and glyphs: no line ends or other control bytes a BBS or a
  // terminal would act on.
  for (char ch : ans) EXPECT_TRUE(static_cast<uint8_t>(ch) >= 0x20 || ch == '\x1b') << int(ch);

  ResetAll();
  MirrorDraw(ans);
  EXPECT_EQ(ConsoleScrolls(), 0u);
  // The screen's hint means nothing outside the door.
  EXPECT_NE(dir.Read("Tazvik.Fam").find("Press any key"), std::string::npos);
  EXPECT_EQ(ConsoleDump(false).find("Press any key"), std::string::npos);
  for (int y = 1; y <= kConsoleRows; y++) {
    for (int x = 1; x <= kConsoleColumns; x++) {
      ConsoleCell want = picture.cells[y - 1][x - 1], got = ConsoleCellAt(x, y);
      EXPECT_EQ(got.attr & 0x70, want.attr & 0x70) << x << "," << y;
      if (x == kConsoleColumns && y == kConsoleRows) continue;  // its glyph is never written
      bool blank = want.ch == ' ' || want.ch == 0 || want.ch == 0xFF;
      if (blank) continue;  // a blank shows only its background
      EXPECT_EQ(got.ch, want.ch) << x << "," << y;
      EXPECT_EQ(got.attr, want.attr) << x << "," << y;
    }
  }
  // The entries, where the game lists them: score ending in column 9,
  // name from column 12, yellow and white by turns, nothing blinking.
  for (int i = 1; i <= 15; i++) {
    Entry e = i <= static_cast<int>(c.entries.size()) ? c.entries[static_cast<size_t>(i - 1)] : Entry{0, ""};
    std::string score = e.score > 0 ? std::to_string(e.score) : "";
    std::string cells;
    for (int x = 1; x <= 9; x++) cells += static_cast<char>(ConsoleCellAt(x, i + 3).ch);
    EXPECT_EQ(cells, std::string(9 - score.size(), ' ') + score) << "place " << i;
    std::string name;
    for (int x = 12; x < 12 + static_cast<int>(e.name.size()); x++) name += static_cast<char>(ConsoleCellAt(x, i + 3).ch);
    EXPECT_EQ(name, e.name) << "place " << i;
    if (!e.name.empty()) {
      EXPECT_EQ(ConsoleCellAt(12, i + 3).attr, i % 2 == 1 ? 14 : 15) << "place " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, BulletinTable,
                         ::testing::Values(TableCase{"empty", {}}, TableCase{"fifteen", Fifteen()},
                                           TableCase{"cp437_names", Cp437Names()}),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.label); });

// A screen painted to its last cell: the bottom-right cell's glyph cannot
// be sent without scrolling, but its colour still comes out.
TEST(Bulletin, BackgroundReachesTheBottomRightCell) {
  ResetAll();
  TempDir dir;
  std::string fam = Esc("[0;37;44m") + Esc("[2J") + Esc("[25;1H") + std::string(79, '\xC4');
  dir.Write("Tazvik.Fam", fam);
  ConsoleSnapshot picture;
  BulletinPicture(Table({{5, "X"}}), dir.path, picture);
  ASSERT_EQ(picture.scrolls, 0u);
  ResetAll();
  MirrorDraw(BulletinAns(picture));
  EXPECT_EQ(ConsoleScrolls(), 0u);
  for (int y = 1; y <= kConsoleRows; y++) {
    for (int x = 1; x <= kConsoleColumns; x++) {
      bool entry = y == 4 && (x == 9 || x == 12);  // the entry's own cells, on black
      EXPECT_EQ(ConsoleCellAt(x, y).attr & 0x70, entry ? 0x00 : 0x10) << x << "," << y;
    }
  }
  EXPECT_EQ(ConsoleCellAt(79, 25).ch, 0xC4);
  EXPECT_EQ(ConsoleCellAt(12, 4).ch, 'X');
}

TEST(Bulletin, MissingScreenGivesATitleInsteadOfTheMessage) {
  ResetAll();
  TempDir dir;
  ConsoleSnapshot picture;
  BulletinPicture(Table({{50, "Ann"}}), dir.path, picture);
  ResetAll();
  MirrorDraw(BulletinAns(picture));
  EXPECT_NE(ConsoleRowText(2).find("Tazvik hall of fame"), std::string::npos);
  EXPECT_EQ(ConsoleDump(false).find("Screen missing"), std::string::npos);
  EXPECT_EQ(ConsoleRowText(4).substr(0, 14), "       50  Ann");
}

TEST(Bulletin, HtmlIsOnePageWithTheGlyphsAndNothingFromOutside) {
  ResetAll();
  TempDir dir;
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Fam", "Tazvik.Fam");
  HighScoreTable table = Table(Cp437Names());
  ConsoleSnapshot picture;
  BulletinPicture(table, dir.path, picture);
  std::string html = BulletinHtml(table, picture);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  for (const char* outside : {"<script", "src=", "href=\"http", "url(", "@import", "<link"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  EXPECT_NE(html.find("<i>B</i><i>j</i><i>ö</i><i>r</i><i>n</i>"), std::string::npos);  // the picture
  EXPECT_NE(html.find("<li>900 Björn ▒█</li>"), std::string::npos);                      // the list
  EXPECT_NE(html.find("<li>800 ╔═╗ Françoise</li>"), std::string::npos);
  EXPECT_EQ(html.find("<i>P</i><i>r</i><i>e</i><i>s</i><i>s</i>"), std::string::npos);  // no "Press any key"
}

// Only the hint goes, wherever a sysop's screen puts it and however it
// goes on; the rest of its row stays.
TEST(Bulletin, PressAnyKeyIsLeftOutOfThePicture) {
  ResetAll();
  TempDir dir;
  dir.Write("Tazvik.Fam", Esc("[0;37;44m") + Esc("[2J") + Esc("[22;5H") + "Best of all  press any key to go on  Bye" +
                              Esc("[25;30H") + "Press any key...");
  ConsoleSnapshot picture;
  BulletinPicture(Table({{5, "X"}}), dir.path, picture);
  ResetAll();
  MirrorDraw(BulletinAns(picture));
  std::string row(80, ' ');
  row.replace(4, 11, "Best of all");
  row.replace(41, 3, "Bye");
  EXPECT_EQ(ConsoleRowText(22), row);
  EXPECT_EQ(ConsoleRowText(25), std::string(80, ' '));
  EXPECT_EQ(ConsoleCellAt(30, 25).attr & 0x70, 0x10);  // the background stays
}

// A name is the caller's own text: in the page it stays text, in the list
// and in the picture, and never becomes markup.
TEST(Bulletin, HtmlKeepsMarkupInANameAsText) {
  ResetAll();
  TempDir dir;
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Fam", "Tazvik.Fam");
  ASSERT_TRUE(BulletinWriteAll(Table({{300, "<Al & \"Bo\""}}), dir.path));
  std::string html = dir.Read(kBulletinHtml);
  EXPECT_NE(html.find("<li>300 &lt;Al &amp; &quot;Bo&quot;</li>"), std::string::npos);
  EXPECT_NE(html.find("<i>&lt;</i><i>A</i><i>l</i><i> </i><i>&amp;</i><i> </i>"
                      "<i>&quot;</i><i>B</i><i>o</i><i>&quot;</i>"),
            std::string::npos);
  for (const char* raw : {"<Al", "Al & ", "\"Bo", "Bo\""}) EXPECT_EQ(html.find(raw), std::string::npos) << raw;
}

// The game: after a score enters the table, the three bulletins stand
// beside it; a score that does not enter writes nothing.
TEST(Bulletin, WrittenBesideTheTableWhenItChanges) {
  ResetForGame();
  TempDir dir;
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Fam", "Tazvik.Fam");
  ChangeDir cd(dir.path);
  {
    Wire wire;
    DoorStuffKeys(Text("k"));
    UpdateHighScores(0, Text30(), WriteBeside);  // enters no table
    wire.Take();
  }
  for (const char* name : {kBulletinAns, kBulletinText, kBulletinHtml}) EXPECT_FALSE(dir.Exists(name)) << name;

  Wire wire;
  DoorStuffKeys(Text("Bj\x94rn\rk"));
  UpdateHighScores(120, Text30(), WriteBeside);
  std::string sent = wire.Take();
  EXPECT_EQ(sent.find("Tazvik hall of fame"), std::string::npos);  // nothing of it went to the caller
  EXPECT_EQ(sent.find("<!DOCTYPE"), std::string::npos);
  // The caller's hall of fame is drawn as ever, the new entry blinking.
  EXPECT_EQ(ConsoleRowText(4).substr(0, 17), "      120  Björn");
  EXPECT_EQ(ConsoleCellAt(12, 4).attr, 0x8E);

  EXPECT_EQ(dir.Read(kBulletinText), BulletinText(Table({{120, "Bj\x94rn"}})));
  // The art, then the SAUCE record after its end-of-file byte, where BBS
  // software and viewers stop drawing.
  std::string ans = dir.Read(kBulletinAns);
  const size_t end = ans.rfind('\x1a');
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(ans.size() - end, 129u);
  EXPECT_EQ(ans.substr(end + 1, 26), "SAUCE00Tazvik hall of fame");
  ResetAll();
  MirrorDraw(ans.substr(0, end));
  EXPECT_EQ(ConsoleScrolls(), 0u);
  EXPECT_EQ(ConsoleRowText(4).substr(0, 17), "      120  Björn");
  EXPECT_EQ(ConsoleCellAt(12, 4).attr, 0x0E);  // a bulletin does not blink
  EXPECT_NE(dir.Read(kBulletinHtml).find("<li>120 Björn</li>"), std::string::npos);
  // Written whole and renamed into place: no temporary file is left.
  std::vector<std::string> left;
  RtListDirectory(
      dir.path.c_str(),
      [](const char* name, void* ctx) {
        if (strstr(name, ".tmp")) static_cast<std::vector<std::string>*>(ctx)->push_back(name);
      },
      &left);
  EXPECT_TRUE(left.empty());
}

// With the table shared through a symlink, the bulletins go beside the
// file it points to, drawn from the door's own screen; what cannot be
// written there is named with the reason.
TEST(Bulletin, BesideTheTablesRealFile) {
  ResetAll();
  TempDir door, shared;
  door.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Fam", "Tazvik.Fam");
  shared.Write("Tazvik.HiS", "");
  ASSERT_EQ(symlink((shared.path + "/Tazvik.HiS").c_str(), (door.path + "/Tazvik.HiS").c_str()), 0);
  ChangeDir cd(door.path);
  EXPECT_EQ(BulletinWriteBeside(Table({{10, "Ann"}})), "");
  for (const char* name : {kBulletinAns, kBulletinText, kBulletinHtml}) {
    EXPECT_TRUE(shared.Exists(name)) << name;
    EXPECT_FALSE(door.Exists(name)) << name;
  }
  EXPECT_NE(shared.Read(kBulletinAns).find("H A L L"), std::string::npos);  // the door's screen

  ASSERT_EQ(unlink((shared.path + "/" + kBulletinText).c_str()), 0);
  ASSERT_EQ(mkdir((shared.path + "/" + kBulletinText).c_str(), 0755), 0);
  EXPECT_EQ(BulletinWriteBeside(Table({{10, "Ann"}})),
            "bulletin " + shared.path + "/" + kBulletinText + " not written: Is a directory");
}

// A bulletin that cannot be written costs neither the score nor the game;
// a link to a web root is followed, and a file keeps its permissions.
TEST(Bulletin, ReplacedThroughLinksAndNeverFatal) {
  ResetAll();
  TempDir dir, web;
  ASSERT_EQ(mkdir((dir.path + "/" + kBulletinText).c_str(), 0755), 0);  // cannot be replaced
  web.Write("fame.html", "old");
  ASSERT_EQ(chmod((web.path + "/fame.html").c_str(), 0640), 0);
  ASSERT_EQ(symlink((web.path + "/fame.html").c_str(), (dir.path + "/" + kBulletinHtml).c_str()), 0);

  EXPECT_FALSE(BulletinWriteAll(Table({{10, "Ann"}}), dir.path));

  EXPECT_TRUE(dir.Exists(kBulletinAns));
  struct stat st;
  ASSERT_EQ(lstat((dir.path + "/" + kBulletinHtml).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat((web.path + "/fame.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_NE(web.Read("fame.html").find("<li>10 Ann</li>"), std::string::npos);
}

TEST(Bulletin, CheckerWritesThemFromTheTable) {
  TempDir dir;
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Fam", "Tazvik.Fam");
  dir.Write("Tazvik.HiS", "300\r\nAnn\r\nkept\r\n200\r\n\x8Ezel\r\n\r\n");
  DoorProcess check(dir.path, {"--bulletins", dir.path}, TAZVIK_CHECK_BINARY);
  EXPECT_EQ(check.Wait(10000), 0) << check.Stdout();
  EXPECT_EQ(dir.Read(kBulletinText), BulletinText(Table({{300, "Ann"}, {200, "\x8Ezel"}})));
  EXPECT_TRUE(dir.Exists(kBulletinAns));
  EXPECT_TRUE(dir.Exists(kBulletinHtml));

  TempDir bad;
  bad.Write("Tazvik.HiS", "12x\r\nAnn\r\n\r\n");
  DoorProcess refused(bad.path, {"--bulletins"}, TAZVIK_CHECK_BINARY);
  EXPECT_EQ(refused.Wait(10000), 1);
  EXPECT_NE(refused.Stdout().find("not a 32-bit number"), std::string::npos) << refused.Stdout();
  EXPECT_FALSE(bad.Exists(kBulletinText));
}

}  // namespace
