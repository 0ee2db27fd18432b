// The HTML pictures in a real browser: headless Chromium draws the page,
// and every cell of the screenshot must show the colours the console
// model holds for it. Also the designers' preview opened at one level,
// and the pages through the W3C's HTML checker.
#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/html.h"
#include "door/mirror.h"
#include "game/board.h"
#include "tools/bulletin.h"
#include "tools/checker.h"
#include "tools/picture.h"
#include "tools/preview.h"
#include "league/standings.h"
#include "tests/support/e2e.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"

namespace {

constexpr int kWidth = kHtmlCellWidth * kConsoleColumns;
constexpr int kHeight = kHtmlCellHeight * kConsoleRows;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x))];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};

bool ReadPng(const std::string& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  bool ok = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

double gBrowserSeconds = 0;

// The page at url as the browser draws it, one screen's size unless
// told; with budgetMs, after its scripts ran that long in virtual time.
Image Screenshot(const TempDir& dir, const std::string& url, int width = kWidth, int height = kHeight,
                 int budgetMs = 0) {
  std::string out = dir.path + "/shot.png";
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> args = {url, out, std::to_string(width), std::to_string(height)};
  if (budgetMs > 0) args.push_back(std::to_string(budgetMs));
  DoorProcess browser(dir.path, args, std::string(TAZVIK_SOURCE_DIR) + "/scripts/screenshot.sh");
  int code = browser.Wait(120000);
  gBrowserSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Image image;
  EXPECT_EQ(code, 0) << "headless Chromium (scripts/deps.sh installs it): " << browser.Stdout();
  EXPECT_TRUE(code == 0 && ReadPng(out, image)) << out;
  return image;
}

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -2 || d > 2) return false;
  }
  return true;
}

std::string Hex(uint32_t rgb) {
  char s[8];
  snprintf(s, sizeof s, "%06X", static_cast<unsigned>(rgb));
  return s;
}

// Compares every cell of the image with the model: a blank shows its
// background everywhere, a full block its foreground, an upper half block
// both, and a "." its background in its upper half (away from the ink).
// Returns how many cells were checked.
int ExpectCellsMatch(const Image& image, const ConsoleSnapshot& shot) {
  const int w = kHtmlCellWidth, h = kHtmlCellHeight;
  int checked = 0;
  if (image.width < kWidth || image.height < kHeight) {
    ADD_FAILURE() << "screenshot of " << image.width << "x" << image.height;
    return 0;
  }
  for (int row = 0; row < kConsoleRows; row++) {
    for (int col = 0; col < kConsoleColumns; col++) {
      ConsoleCell cell = shot.cells[row][col];
      uint32_t fg = kHtmlPalette[cell.attr & 0x0F], bg = kHtmlPalette[(cell.attr >> 4) & 7];
      struct Point {
        int dx, dy;
        uint32_t want;
      };
      std::vector<Point> points;
      bool blink = cell.attr & 0x80;
      if (cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF) {
        points = {{w / 2, h / 2, bg}, {2, 2, bg}, {w - 3, 2, bg}, {2, h - 3, bg}, {w - 3, h - 3, bg}};
      } else if (cell.ch == 0xDB && !blink) {
        points = {{w / 2, h / 2, fg}, {1, 1, fg}, {w - 2, 1, fg}, {1, h - 2, fg}, {w - 2, h - 2, fg}};
      } else if (cell.ch == 0xDF && !blink) {
        points = {{w / 2, h / 4, fg}, {w / 2, 3 * h / 4, bg}};
      } else if (cell.ch == '.') {
        points = {{2, 2, bg}, {w - 3, 2, bg}, {w / 2, h / 4, bg}};
      } else {
        continue;
      }
      for (const Point& p : points) {
        uint32_t got = image.At(col * w + p.dx, row * h + p.dy);
        EXPECT_TRUE(Near(got, p.want)) << "column " << col + 1 << ", row " << row + 1 << ", glyph " << int(cell.ch)
                                       << ", attribute " << int(cell.attr) << ": pixel " << Hex(got) << ", want "
                                       << Hex(p.want);
      }
      checked++;
    }
  }
  return checked;
}

// Every attribute, drawn through the mirror with the codes a screen file
// would use: 8 backgrounds, 16 foregrounds, blink on and off.
void DrawAllColours() {
  const char kAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  const uint8_t kGlyphs[4] = {' ', 0xDB, 0xDF, '.'};
  std::string bytes = Esc("[2J");
  for (int row = 1; row <= kConsoleRows; row++) {
    bytes += Esc("[" + std::to_string(row) + ";1H");
    for (int col = 1; col <= kConsoleColumns; col++) {
      if (row == kConsoleRows && col == kConsoleColumns) break;
      int i = (row - 1) * kConsoleColumns + (col - 1);
      int attr = (i / 4) % 256;
      uint8_t glyph = kGlyphs[i % 4];
      bytes += Esc(std::string("[0;3") + kAnsi[attr & 7] + ";4" + kAnsi[(attr >> 4) & 7] + ((attr & 8) ? ";1" : "") +
                   ((attr & 0x80) ? ";5" : "") + "m");
      bytes += static_cast<char>(glyph);
    }
  }
  for (size_t at = 0; at < bytes.size(); at += 255) {
    std::string block = bytes.substr(at, 255);
    MirrorWrite(Text(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size())));
  }
}

TEST(HtmlBrowser, EveryCellShowsTheModelsColours) {
  ResetAll();
  ConsoleSnapshot shot;
  PictureDraw(DrawAllColours, shot);
  // The drawing really holds every background and foreground.
  bool bgSeen[8] = {}, fgSeen[16] = {};
  for (const auto& row : shot.cells) {
    for (ConsoleCell c : row) {
      bgSeen[(c.attr >> 4) & 7] = true;
      if (c.ch == 0xDB) fgSeen[c.attr & 15] = true;
    }
  }
  for (bool seen : bgSeen) ASSERT_TRUE(seen);
  for (bool seen : fgSeen) ASSERT_TRUE(seen);

  TempDir dir;
  dir.Write("colours.html", ConsoleHtmlPageStart("colours") + ConsoleHtmlScreen(shot, "all", "All colours") +
                                ConsoleHtmlPageEnd());
  Image image = Screenshot(dir, "file://" + dir.path + "/colours.html#all");
  // All but the blinking blocks, whose colour depends on the moment.
  int blinkingBlocks = 0;
  for (const auto& row : shot.cells)
    for (ConsoleCell c : row) blinkingBlocks += (c.attr & 0x80) && (c.ch == 0xDB || c.ch == 0xDF);
  EXPECT_EQ(ExpectCellsMatch(image, shot), kConsoleRows * kConsoleColumns - blinkingBlocks);
  std::printf("headless Chromium, every screenshot so far: %.2f s\n", gBrowserSeconds);
}

// The preview page opened at a level shows that level alone at the top
// left corner, walls painted in the field's colour.
TEST(HtmlBrowser, PreviewOpenedAtALevelShowsIt) {
  ResetAll();
  TempDir dir;
  CheckReport report = CheckDirectory(TAZVIK_CONTENT);
  dir.Write("preview.html", PreviewPage(TAZVIK_CONTENT, report));
  ConsoleSnapshot level;
  PictureDraw([] { PreviewDrawLevel(TAZVIK_CONTENT "/Tazvik.3"); }, level);
  Image image = Screenshot(dir, "file://" + dir.path + "/preview.html#Tazvik.3");
  int walls = 0;
  for (const auto& row : level.cells)
    for (ConsoleCell c : row) walls += c.ch == 0xDB;
  ASSERT_GT(walls, 100);
  EXPECT_GT(ExpectCellsMatch(image, level), 1900);
  std::printf("headless Chromium, every screenshot so far: %.2f s\n", gBrowserSeconds);
}

// The league's page in a door directory as tazvik-league leaves it: the
// standings, the league's games beside them (their levels and the first
// place's record) and the player installed beside the page.
void LeaguePage(const TempDir& dir, bool withPlayer = true) {
  MakeGameDir(dir, {"one_food", "crash"});
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Lea", "Tazvik.Lea");
  std::filesystem::create_directories(dir.path + "/league-games");
  for (const char* level : {"Tazvik.1", "Tazvik.2"}) dir.Write(std::string("league-games/") + level, dir.Read(level));
  const std::vector<uint8_t> record = GameRecordBytes("Ann <&>", 900, kGameEnd, 3);
  dir.Write("league-games/" + RecordFileName(record), std::string(record.begin(), record.end()));
  if (withPlayer) {
    for (const char* file : {kLeaguePlayerScript, kLeaguePlayerStyle}) {
      dir.CopyFixture(std::string(TAZVIK_SOURCE_DIR) + "/vendor/asciinema-player/" + file, file);
    }
  }
  LeagueStandings s;
  s.league = Text20("SNAKE");
  s.season = 2;
  s.entry[0] = LeagueStandingsEntry{900, Text30("Ann <&>"), Text30("Alpha BBS"), GameEntry(record).record};
  s.championSeason = 1;
  s.champion = LeagueStandingsEntry{800, Text30("Bo"), Text30("Bravo BBS"), {}};
  ASSERT_TRUE(LeagueStandingsWriteAll(s, dir.path));
}

// The score box's background, cyan: shown by the player only once the
// game it plays is over.
struct ScoreBox {
  int pixels = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Below the standings' picture, its table and the headings: where the
// player is.
constexpr int kBelowTheStandings = 650;

ScoreBox FindScoreBox(const Image& image) {
  ScoreBox box;
  for (int y = kBelowTheStandings; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) {
      if (image.At(x, y) != kHtmlPalette[kCyan]) continue;
      box.pixels++;
      box.left = std::min(box.left, x), box.top = std::min(box.top, y);
      box.right = std::max(box.right, x), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// The page plays the first place's game in the page, with the network
// off: at its start the opening screen, at its end the game-over screen
// with the score box (thirty cells by five rows, solid cyan) below the
// standings' picture. Without the player beside the page (the Debian
// package leaves it out), the page names no player and nothing plays.
TEST(HtmlBrowser, TheLeaguePagePlaysTheFirstPlacesGame) {
  ResetAll();
  constexpr int kPageWidth = 900, kPageHeight = 1400;
  TempDir dir;
  LeaguePage(dir);
  const std::string url = "file://" + dir.path + "/" + kLeagueHtml;
  const ScoreBox before = FindScoreBox(Screenshot(dir, url, kPageWidth, kPageHeight, 100));
  EXPECT_LT(before.pixels, 1000) << "the score box before the game was played (the cursor's block is cyan too)";
  const ScoreBox after = FindScoreBox(Screenshot(dir, url, kPageWidth, kPageHeight, 60000));
  ASSERT_GT(after.pixels, 10000) << "no score box: the game was not played to its end";
  const int width = after.right - after.left + 1, height = after.bottom - after.top + 1;
  EXPECT_GT(after.pixels, width * height * 6 / 10) << "not one solid box";
  EXPECT_NEAR(static_cast<double>(width) / height, 30.0 * 10.6 / (5 * 22.0), 1.2) << width << "x" << height;

  TempDir bare;
  LeaguePage(bare, false);
  EXPECT_EQ(bare.Read(kLeagueHtml).find("asciinema"), std::string::npos);
  EXPECT_LT(FindScoreBox(Screenshot(bare, "file://" + bare.path + "/" + kLeagueHtml, kPageWidth, kPageHeight, 60000))
                .pixels,
            1000);
  std::printf("headless Chromium, every screenshot so far: %.2f s\n", gBrowserSeconds);
}

// The bulletin, the preview and the league's page through the Nu HTML
// checker.
TEST(HtmlBrowser, PagesAreValidHtml) {
  ResetAll();
  TempDir dir;
  LeaguePage(dir);
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Fam", "Tazvik.Fam");
  HighScoreTable table;
  HighScoreClear(table);
  table.entry[0] = HighScoreEntry{100, Text30("<&> \"Bj\x94rn\""), {}};
  ASSERT_TRUE(BulletinWriteAll(table, dir.path));
  CheckReport report = CheckDirectory(TAZVIK_CONTENT);
  dir.Write("preview.html", PreviewPage(TAZVIK_CONTENT, report));
  auto start = std::chrono::steady_clock::now();
  DoorProcess check(dir.path,
                    {"-c", "java -jar \"$(npm root -g)/vnu-jar/build/dist/vnu.jar\" --errors-only --also-check-css "
                           "Tazvik-fame.html preview.html Tazvik-league.html"},
                    "/bin/sh");
  int code = check.Wait(180000);
  std::printf("HTML checker: %.2f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  EXPECT_EQ(code, 0) << "java and the npm package vnu-jar (scripts/deps.sh installs them): " << check.Stdout();
  EXPECT_EQ(check.Stdout(), "");
}

}  // namespace
