// The designers' preview page and the off-screen pictures it is made of:
// every screen and level drawn by the game's own drawing, blink kept, the
// checker's findings on top, and the live door untouched by the drawing.
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/html.h"
#include "door/door.h"
#include "door/mirror.h"
#include "tools/checker.h"
#include "tools/picture.h"
#include "tools/preview.h"
#include "tests/support/harness.h"

namespace {

// How a run of plain characters appears among a screen's cells.
std::string Cells(const std::string& text) {
  std::string out;
  for (char c : text) out += c == ' ' ? "<i> </i>" : std::string("<i>") + c + "</i>";
  return out;
}

// The section of the page with the given id, up to the next one.
std::string Section(const std::string& page, const std::string& id) {
  size_t at = page.find("<section id=\"" + id + "\">");
  if (at == std::string::npos) return "";
  return page.substr(at, page.find("</section>", at) - at);
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST(Preview, ShippedContentEveryScreenAndLevelInOrder) {
  ResetAll();
  std::string page = PreviewPage(TAZVIK_CONTENT, CheckDirectory(TAZVIK_CONTENT));
  EXPECT_NE(page.find("<p>Everything is playable.</p>"), std::string::npos);
  size_t last = 0;
  for (const char* id : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam", "in-play", "Tazvik.1", "Tazvik.2",
                         "Tazvik.9", "Tazvik.10"}) {
    size_t at = page.find(std::string("<section id=\"") + id + "\">");
    ASSERT_NE(at, std::string::npos) << id;
    EXPECT_GT(at, last) << id;
    last = at;
    EXPECT_NE(page.find(std::string("<a href=\"#") + id + "\">"), std::string::npos) << id;
  }
  // What the game draws over the screens is there.
  EXPECT_NE(Section(page, "Tazvik.GOv").find(Cells(" Your score : " + std::to_string(kPreviewScore))),
            std::string::npos);
  EXPECT_NE(Section(page, "Tazvik.Wow").find(Cells("Please enter your name : ")), std::string::npos);
  EXPECT_GT(Count(Section(page, "in-play"), Cells("{}")), 5);  // a snake that has eaten
  EXPECT_EQ(Count(Section(page, "Tazvik.1"), Cells("{}")), 1);  // one that has not
}

TEST(Preview, BlinkProblemsAndRejectedFiles) {
  ResetAll();
  TempDir dir;
  dir.Write("Tazvik.Ope", Esc("[0;31;40;5m") + "Flash");
  dir.Write("Tazvik.GOv", std::string(26, '\n'));  // scrolls
  dir.Write("Tazvik.HiS", "300\r\nAnn\r\n\r\n");
  dir.Write("Tazvik.1", "####\r\n#. #\r\n####\r\n");
  dir.Write("Tazvik.2", "##\n##\n##\n");  // LF line ends: one line, rejected
  std::string page = PreviewPage(dir.path, CheckDirectory(dir.path));

  EXPECT_NE(Section(page, "Tazvik.Ope").find("<span class=\"f4 b0 k\">" + Cells("Flash")), std::string::npos);
  EXPECT_NE(Section(page, "Tazvik.Fam").find("<span class=\"f14 b0 k\">" + Cells("Ann")), std::string::npos);
  EXPECT_NE(Section(page, "Tazvik.GOv").find("(scrolls the screen: drawn wrongly)"), std::string::npos);
  EXPECT_NE(Section(page, "Tazvik.2").find("(rejected by the game)"), std::string::npos);
  EXPECT_EQ(Section(page, "in-play"), "");  // no recording
  EXPECT_NE(page.find("<p>Problems:</p>"), std::string::npos);
  EXPECT_NE(page.find("Tazvik.Wow: missing"), std::string::npos);
  EXPECT_NE(Section(page, "Tazvik.Wow").find(Cells("Screen missing : ")), std::string::npos);
  EXPECT_EQ(page.find("Everything is playable"), std::string::npos);
}

// A picture in the middle of a game: nothing reaches the caller, and the
// local screen, the colour and a code half received are as they were.
TEST(Preview, PictureLeavesTheDoorAsItWas) {
  ResetAll();
  Wire wire;
  DoorSetColor(0x1E);
  DoorGotoXY(5, 7);
  DoorWrite(Text("before"));
  DoorWrite(Text("\x1b[1"));  // the rest of the code comes later
  wire.Take();
  std::string screen = ConsoleDump(true);
  uint32_t scrolls = ConsoleScrolls();

  ConsoleSnapshot shot;
  PictureDraw(
      [] {
        DoorSetColor(0x4F);
        DoorWrite(Text(std::string(30, '\n').c_str()));
        DoorWrite(Text("picture"));
      },
      shot);

  EXPECT_EQ(wire.Take(), "");
  EXPECT_EQ(ConsoleDump(true), screen);
  EXPECT_EQ(ConsoleScrolls(), scrolls);
  EXPECT_FALSE(DoorIsLocal());
  EXPECT_EQ(shot.scrolls, 6u);
  EXPECT_EQ(shot.cells[24][0].ch, 'p');
  EXPECT_EQ(shot.cells[0][0].attr, 0x07);  // started cleared in attribute 7

  DoorWrite(Text("0;2H"));  // the code begun before the picture
  EXPECT_EQ(wire.Take(), "0;2H");  // to the caller again
  EXPECT_EQ(ConsoleWhereX(), 2);
  EXPECT_EQ(ConsoleWhereY(), 10);
}

TEST(Preview, CheckerWritesThePage) {
  TempDir out;
  DoorProcess check(out.path, {"--html", out.path + "/page.html", TAZVIK_CONTENT}, TAZVIK_CHECK_BINARY);
  EXPECT_EQ(check.Wait(20000), 0) << check.Stdout();
  EXPECT_NE(check.Stdout().find("everything is playable"), std::string::npos);
  EXPECT_NE(out.Read("page.html").find("<section id=\"Tazvik.10\">"), std::string::npos);

  DoorProcess nowhere(out.path, {"--html", out.path + "/no/such/dir/page.html", TAZVIK_CONTENT}, TAZVIK_CHECK_BINARY);
  EXPECT_EQ(nowhere.Wait(20000), 1);
  EXPECT_NE(nowhere.Stdout().find("cannot be written"), std::string::npos) << nowhere.Stdout();

  DoorProcess usage(out.path, {"--html"}, TAZVIK_CHECK_BINARY);
  EXPECT_EQ(usage.Wait(20000), 2);
  EXPECT_NE(usage.Stdout().find("usage:"), std::string::npos);
}

}  // namespace
