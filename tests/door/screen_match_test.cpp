// The caller and the operator see the same screen: scenes drawn with the
// output operations go out as ANSI, a real terminal emulator (ansi-screen)
// renders the wire bytes, and the local mirror must show the same cells,
// colours and cursor. The same scenes in AVATAR must give the same mirror.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "door/door.h"
#include "tests/support/harness.h"

static void Write(const std::string& s) {
  DoorWrite(Text(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())));
}

// ================================================================ scenes

// Every attribute once, then every printable glyph.
static void ColourChart() {
  static const char kHex[] = "0123456789ABCDEF";
  DoorClrScr();
  for (int a = 0; a < 256; a++) {
    DoorGotoXY(static_cast<int16_t>((a % 16) * 5 + 1), static_cast<int16_t>(a / 16 + 1));
    DoorSetColor(static_cast<uint8_t>(a));
    Write(std::string("\xDB") + kHex[a >> 4] + kHex[a & 15] + "\xB1 ");
  }
  DoorSetColor(0x07);
  DoorGotoXY(1, 18);
  std::string ascii, high;
  for (int c = 0x20; c < 0x7F; c++) ascii += static_cast<char>(c);
  for (int c = 0x80; c <= 0xFF; c++) high += static_cast<char>(c);
  Write(ascii);
  DoorSetColor(0x3F);
  DoorGotoXY(1, 21);
  Write(high);
}

// Rows drawn as the playfield draws them: two columns per cell, walls as
// full blocks, food in its own colour, the rest of the line cleared.
static void BoardRow(int r) {
  const uint8_t kField = 0x0A, kFood = 0x0E;
  DoorSetColor(kField);
  std::string pending;
  for (int i = 0; i < 40; i++) {
    bool wall = r == 1 || r == 24 || i == 0 || i == 39 || (i + r) % 7 == 0;
    bool food = !wall && (i * 3 + r) % 11 == 0;
    if (food) {
      if (!pending.empty()) Write(pending);
      pending.clear();
      DoorSetColor(kFood);
      Write("<>");
      DoorSetColor(kField);
    } else {
      pending += wall ? "\xDB\xDB" : "  ";
    }
  }
  if (!pending.empty()) Write(pending);
  DoorClrEol();
}

static void Board() {
  DoorSetColor(0x07);
  DoorClrScr();
  for (int r = 1; r <= 24; r++) {
    DoorGotoXY(1, static_cast<int16_t>(r));
    BoardRow(r);
  }
  DoorGotoXY(1, 25);
  DoorSetColor(0x1F);
  Write("Score: 0001234   Level 3   \xAF Tazvik \xAE");
  DoorClrEol();
  DoorGotoXY(30, 12);
  DoorSetColor(0x8C);
  Write("\xC9\xCD\xCD\xCD\xCD\xBB");  // a flashing box corner over the field
}

// Clearing in colours, erasing parts of lines, overwriting, CR LF and BS.
static void EraseAndOverwrite() {
  DoorSetColor(0x1E);
  DoorClrScr();
  for (int r = 2; r <= 20; r += 2) {
    DoorGotoXY(3, static_cast<int16_t>(r));
    DoorSetColor(static_cast<uint8_t>(r * 37));
    Write("The quick brown fox \x84\x94\x81\x87 jumps over the lazy dog 0123456789 \xAE\xAF");
  }
  DoorGotoXY(10, 4);
  DoorSetColor(0x4F);
  DoorClrEol();
  DoorGotoXY(1, 6);
  DoorSetColor(0x70);
  DoorClrEol();
  DoorGotoXY(20, 8);
  DoorSetColor(0x0C);
  Write("overwritten");
  DoorGotoXY(60, 12);
  Write("ab\x08\x08" "cd");
  DoorSetColor(0x2B);
  DoorGotoXY(1, 22);
  Write("line one\r\nline two\r\n    indented");
  DoorClrEol();
}

// Scrolling: CR LF past the last row, and a glyph in the bottom-right cell.
static void Scrolling() {
  DoorSetColor(0x07);
  DoorClrScr();
  for (int r = 1; r <= 25; r++) {
    DoorGotoXY(static_cast<int16_t>(r), static_cast<int16_t>(r));
    DoorSetColor(static_cast<uint8_t>(0x10 * (r % 8) + 0x0F - r % 8));
    Write("row " + std::to_string(r));
  }
  DoorGotoXY(1, 25);
  DoorSetColor(0x2E);
  Write("one\r\ntwo\r\nthree");
  DoorGotoXY(80, 25);
  DoorSetColor(0x5F);
  Write("Z");
  Write("after");
  DoorGotoXY(75, 10);
  DoorSetColor(0x31);
  Write(std::string(170, '\xB2'));  // wraps over two lines and more
}

// A screen file: raw ANSI art sent in 255-byte blocks, codes cut anywhere.
static void ScreenFile() {
  std::string art = "\x1b[0;37;40m\x1b[2J";
  static const char* const kFg[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
  for (int r = 1; r <= 23; r++) {
    art += "\x1b[" + std::to_string(r) + ";" + std::to_string(1 + (r * 3) % 20) + "H";
    for (int k = 0; k < 6; k++) {
      art += std::string("\x1b[0;") + kFg[(r + k) % 8] + ";4" + std::to_string((r * k) % 8) + (k % 2 ? ";1" : "") + "m";
      art += std::string(static_cast<size_t>(3 + (r + k) % 5), static_cast<char>(0xB0 + (k % 3))) + "Taz";
    }
    if (r % 3 == 0) art += "\x1b[K";
    art += "\r\n";
  }
  for (size_t at = 0; at < art.size(); at += 255) Write(art.substr(at, 255));
}

struct Scene {
  const char* name;
  void (*draw)();
  bool avatarToo;  // free of raw ANSI codes, so the AVATAR form is the same scene
};

static const Scene kScenes[] = {
    {"colour chart", ColourChart, true},
    {"board", Board, true},
    {"erase and overwrite", EraseAndOverwrite, true},
    {"scrolling", Scrolling, true},
    {"screen file", ScreenFile, false},
};

// ================================================================ comparing

struct Screen {
  std::vector<std::vector<std::string>> glyphs;  // 25 rows of 80 UTF-8 glyphs
  std::vector<std::string> attrs;                // 25 rows of 160 hex digits
  std::string cursor;
};

// The ansi-screen --attrs format: 25 text lines, 25 attribute lines, cursor.
static bool Parse(const std::string& dump, Screen& s) {
  std::vector<std::string> lines = SplitLines(dump);
  if (lines.size() != 51) return false;
  for (int r = 0; r < 25; r++) {
    s.glyphs.push_back(Utf8Glyphs(lines[r]));
    if (s.glyphs.back().size() != 80) return false;
    s.attrs.push_back(lines[25 + r]);
    if (s.attrs.back().size() != 160) return false;
  }
  s.cursor = lines[50];
  return true;
}

static bool Blank(const std::string& glyph) { return glyph == " " || glyph == "\u00A0"; }

static int HexValue(const std::string& two) { return two == "??" ? -1 : std::stoi(two, nullptr, 16); }

// Empty when the terminal and the mirror agree: the same glyphs, the same
// attributes, blank cells on their background only, the same cursor.
static std::string Mismatches(const std::string& terminal, const std::string& mirror) {
  Screen t, m;
  if (!Parse(terminal, t)) return "terminal dump malformed:\n" + terminal;
  if (!Parse(mirror, m)) return "mirror dump malformed:\n" + mirror;
  std::string out;
  int count = 0;
  for (int r = 0; r < 25; r++) {
    for (int c = 0; c < 80; c++) {
      const std::string& tg = t.glyphs[r][c];
      const std::string& mg = m.glyphs[r][c];
      int ta = HexValue(t.attrs[r].substr(2 * c, 2));
      int ma = HexValue(m.attrs[r].substr(2 * c, 2));
      bool blank = Blank(mg);
      bool same = blank ? Blank(tg) && ta >= 0 && (ta & 0x70) == (ma & 0x70) : tg == mg && ta == ma;
      if (same) continue;
      if (count++ < 8)
        out += "cell " + std::to_string(c + 1) + "," + std::to_string(r + 1) + ": terminal '" + tg + "' " +
               t.attrs[r].substr(2 * c, 2) + ", mirror '" + mg + "' " + m.attrs[r].substr(2 * c, 2) + "\n";
    }
  }
  if (count > 8) out += std::to_string(count - 8) + " more cells differ\n";
  if (t.cursor != m.cursor) out += "terminal " + t.cursor + ", mirror " + m.cursor + "\n";
  return out;
}

// Draws the scene with the given code set; returns the wire bytes and
// leaves the mirror's screen in `mirror`.
static std::string Draw(const Scene& scene, DoorTermMode mode, std::string& mirror) {
  ResetAll();
  Wire wire;
  DoorSetTermMode(mode);
  scene.draw();
  mirror = ConsoleDump(true);
  return wire.Take();
}

#define REQUIRE_ANSI_SCREEN()                                                                              \
  if (!AnsiScreenAvailable())                                                                              \
  GTEST_FAIL() << "ansi-screen cannot run (node " << TAZVIK_ANSI_SCREEN                                    \
               << "): install its emulator with `npm install -g @xterm/headless@6.0.0`; "                  \
                  "this comparison must not be skipped"

TEST(ScreenMatch, TerminalShowsWhatTheMirrorShows) {
  REQUIRE_ANSI_SCREEN();
  for (const Scene& scene : kScenes) {
    std::string mirror;
    std::string sent = Draw(scene, kDoorAnsi, mirror);
    ASSERT_FALSE(sent.empty()) << scene.name;
    std::string terminal = AnsiScreen(sent, "--attrs --wrap immediate");
    ASSERT_FALSE(terminal.empty()) << scene.name << ": ansi-screen gave no output";
    EXPECT_EQ(Mismatches(terminal, mirror), "") << scene.name;
  }
}

TEST(ScreenMatch, ScenesLookTheSameOnOtherTerminals) {
  // Deferred wrapping and plain xterm rules must not change what the
  // caller sees, so the stream is right on any terminal.
  REQUIRE_ANSI_SCREEN();
  for (const Scene& scene : kScenes) {
    std::string mirror;
    std::string sent = Draw(scene, kDoorAnsi, mirror);
    std::string immediate = AnsiScreen(sent, "--attrs --wrap immediate");
    ASSERT_FALSE(immediate.empty()) << scene.name;
    EXPECT_EQ(AnsiScreen(sent, "--attrs --wrap pending"), immediate) << scene.name;
    EXPECT_EQ(AnsiScreen(sent, "--attrs --xterm --wrap immediate"), immediate) << scene.name;
  }
}

TEST(ScreenMatch, AvatarScenesMirrorTheSameAsAnsi) {
  for (const Scene& scene : kScenes) {
    if (!scene.avatarToo) continue;
    std::string ansiMirror, avatarMirror;
    std::string ansi = Draw(scene, kDoorAnsi, ansiMirror);
    std::string avatar = Draw(scene, kDoorAvatar, avatarMirror);
    EXPECT_LT(avatar.size(), ansi.size()) << scene.name;  // shorter codes, packed runs
    EXPECT_EQ(avatarMirror, ansiMirror) << scene.name;
  }
}

TEST(ScreenMatch, ComparisonNoticesADifference) {
  // The check itself must be able to fail: one cell's colour changed on
  // the wire only.
  REQUIRE_ANSI_SCREEN();
  std::string mirror;
  std::string sent = Draw(kScenes[0], kDoorAnsi, mirror);
  size_t at = sent.find("\x1b[0;32;44m");
  ASSERT_NE(at, std::string::npos);
  sent.replace(at, 10, "\x1b[0;31;44m");
  std::string terminal = AnsiScreen(sent, "--attrs --wrap immediate");
  ASSERT_FALSE(terminal.empty());
  std::string diff = Mismatches(terminal, mirror);
  EXPECT_NE(diff.find("cell "), std::string::npos) << diff;
}
