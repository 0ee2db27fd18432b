// The documents: every manual page passes mandoc's lint and fits an
// 80-column terminal, tazvik-check's page shows the usage the program
// prints, every link between the README and the guides reaches its file
// and heading, and the developer's guide maps every source file and only
// files that exist.
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = TAZVIK_SOURCE_DIR;
const std::string kDocs = kSource + "/docs";

std::vector<std::string> ManPages() {
  std::vector<std::string> pages;
  for (const auto& e : fs::directory_iterator(kDocs)) {
    if (e.path().extension() == ".6") pages.push_back(e.path().filename().string());
  }
  return pages;
}

// A page as mandoc lays it out for a terminal WIDTH columns wide, in plain
// ASCII with the overstrike of bold and underline taken out.
std::string Rendered(const std::string& page, int width, int& status) {
  std::string out;
  status = RunShell("mandoc -T ascii -O width=" + std::to_string(width) + " " + Quote(kDocs + "/" + page), out);
  // "X\bX" (bold) and "_\bX" (underline) both leave "X".
  std::string plain;
  for (char c : out) {
    if (c == '\b') {
      if (!plain.empty()) plain.pop_back();
    } else {
      plain += c;
    }
  }
  return plain;
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(ManPages, TheProgramsHaveTheirPages) {
  std::vector<std::string> pages = ManPages();
  std::set<std::string> have(pages.begin(), pages.end());
  for (const char* page : {"tazvik.6", "tazvik-check.6", "tazvik-league.6"}) EXPECT_TRUE(have.count(page)) << page;
}

// Run beside the pages, so that a reference to a sibling page resolves
// and one to a page that does not exist is reported. Where the pages are
// installed too, mandoc also finds them in the system's manual and notes
// that the machine's mandoc.db lacks them: that says nothing about the
// pages, so those lines are left out.
std::string Lint(const std::string& dir, const std::string& page, int& status) {
  std::string out;
  status = RunShell("cd " + Quote(dir) + " && mandoc -T lint -W all " + Quote(page), out);
  std::string kept;
  for (const std::string& line : SplitLines(out)) {
    if (line.rfind("mandoc: outdated mandoc.db lacks ", 0) != 0) kept += line + "\n";
  }
  return kept;
}

TEST(ManPages, LintFindsNothingAtAnyLevel) {
  for (const std::string& page : ManPages()) {
    int status = 0;
    std::string out = Lint(kDocs, page, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "") << page;
  }
}

// The filter above takes out only the database's note: a reference to a
// page that exists nowhere is still reported.
TEST(ManPages, LintStillReportsAMissingPage) {
  TempDir dir;
  std::string text = ReadFile(kDocs + "/tazvik.6");
  const std::string ref = ".Xr tazvik-check 6";
  size_t at = text.find(ref);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, ref.size(), ".Xr tazvik-no-such-page 6");
  dir.Write("probe.6", text);
  int status = 0;
  std::string out = Lint(dir.path, "probe.6", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("referenced manual not found: Xr tazvik-no-such-page 6"), std::string::npos) << out;
}

TEST(ManPages, FitAnEightyColumnTerminal) {
  for (const std::string& page : ManPages()) {
    int status = 0;
    std::string text = Rendered(page, 80, status);
    ASSERT_EQ(status, 0) << page << ": " << text;
    int row = 0;
    for (const std::string& line : SplitLines(text)) {
      row++;
      EXPECT_LE(line.size(), 80u) << page << " line " << row << ": " << line;
    }
  }
}

// Each page's synopsis is its program's own usage from --help, line for
// line (the page writes the arguments in lower case, as manual pages do).
TEST(ManPages, SynopsisIsTheProgramsUsage) {
  const struct {
    const char* page;
    const char* program;
  } cases[] = {
      {"tazvik.6", TAZVIK_BINARY},
      {"tazvik-check.6", TAZVIK_CHECK_BINARY},
      {"tazvik-league.6", TAZVIK_LEAGUE_BINARY},
  };
  for (const auto& c : cases) {
    std::string usage;
    ASSERT_EQ(RunShell(std::string(c.program) + " --help", usage), 0) << c.page << ": " << usage;
    std::vector<std::string> expected;
    for (const std::string& line : SplitLines(usage)) {
      std::string l = Trimmed(line);
      if (l.rfind("usage: ", 0) == 0) l = l.substr(7);
      expected.push_back(Lower(l));
    }

    int status = 0;
    std::vector<std::string> lines = SplitLines(Rendered(c.page, 80, status));
    ASSERT_EQ(status, 0) << c.page;
    std::vector<std::string> synopsis;
    bool in = false;
    for (const std::string& line : lines) {
      if (!line.empty() && line[0] != ' ') {
        in = line == "SYNOPSIS";
        continue;
      }
      if (in && !Trimmed(line).empty()) synopsis.push_back(Lower(Trimmed(line)));
    }
    EXPECT_EQ(synopsis, expected) << c.page;
  }
}

// ---------------------------------------------------------------- links

// The anchor a heading gets on the code host's page: lower case, spaces to
// hyphens, punctuation and Latin-1 symbols (such as the half in a name)
// dropped, other letters kept.
std::string Anchor(const std::string& heading) {
  std::string id;
  for (const std::string& g : Utf8Glyphs(heading)) {
    unsigned char c = static_cast<unsigned char>(g[0]);
    if (g.size() == 1) {
      if (std::isalnum(c) || c == '_' || c == '-') {
        id += static_cast<char>(std::tolower(c));
      } else if (c == ' ') {
        id += '-';
      }
      continue;
    }
    if (g.size() == 2) {
      unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(g[1]) & 0x3Fu);
      bool symbol = (cp >= 0xA0 && cp <= 0xBF && cp != 0xAA && cp != 0xB5 && cp != 0xBA) || cp == 0xD7 || cp == 0xF7;
      if (symbol) continue;
    }
    id += g;
  }
  return id;
}

TEST(Links, AnchorsAreTheHostsOwn) {
  const struct {
    const char* heading;
    const char* anchor;
  } cases[] = {
      {"The sysop's log", "the-sysops-log"},
      {"socat, xinetd or systemd", "socat-xinetd-or-systemd"},
      {"ENiGMA\xc2\xbd", "enigma"},
      {"Callers on today's lines", "callers-on-todays-lines"},
  };
  for (const auto& c : cases) EXPECT_EQ(Anchor(c.heading), c.anchor) << c.heading;
}

std::set<std::string> Anchors(const std::string& path) {
  std::set<std::string> anchors;
  for (const std::string& line : SplitLines(ReadFile(path))) {
    size_t hashes = line.find_first_not_of('#');
    if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ') continue;
    anchors.insert(Anchor(line.substr(hashes + 1)));
  }
  return anchors;
}

TEST(Links, EveryLinkReachesItsFileAndHeading) {
  std::vector<std::string> documents = {"README.md"};
  for (const auto& e : fs::directory_iterator(kDocs)) {
    if (e.path().extension() == ".md") documents.push_back("docs/" + e.path().filename().string());
  }
  ASSERT_GE(documents.size(), 4u);  // the README and the three guides
  int links = 0;
  for (const std::string& doc : documents) {
    std::string text = ReadFile(kSource + "/" + doc);
    fs::path dir = fs::path(kSource + "/" + doc).parent_path();
    for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
      size_t end = text.find(')', at);
      ASSERT_NE(end, std::string::npos) << doc;
      std::string target = text.substr(at + 2, end - at - 2);
      if (target.rfind("http", 0) == 0) continue;
      links++;
      size_t hash = target.find('#');
      std::string file = target.substr(0, hash);
      fs::path path = file.empty() ? fs::path(kSource + "/" + doc) : dir / file;
      ASSERT_TRUE(fs::exists(path)) << doc << " links to a missing " << target;
      if (hash == std::string::npos) continue;
      EXPECT_TRUE(Anchors(path.string()).count(target.substr(hash + 1)))
          << doc << " links to " << target << ", a heading that is not there";
    }
  }
  EXPECT_GE(links, 20);
}

// ---------------------------------------------------------------- the map

// The paths named in backquotes in the table rows of the guide's sections
// with these headings.
std::vector<std::string> MappedPaths(const std::set<std::string>& headings) {
  std::vector<std::string> paths;
  bool inMap = false;
  for (const std::string& line : SplitLines(ReadFile(kDocs + "/developer.md"))) {
    if (line.rfind("## ", 0) == 0) inMap = headings.count(line.substr(3)) > 0;
    if (!inMap || line.rfind("| ", 0) != 0) continue;
    for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open + 1)) {
      size_t close = line.find('`', open + 1);
      if (close == std::string::npos) break;
      std::string word = line.substr(open + 1, close - open - 1);
      open = close;
      if (word.find('/') != std::string::npos) paths.push_back(word);
    }
  }
  return paths;
}

// Every path in the guide's tables of folders and of where each behaviour
// lives is in the tree.
TEST(DeveloperGuide, MapNamesFilesThatExist) {
  std::vector<std::string> paths = MappedPaths({"The folders", "Where each behaviour lives"});
  for (const std::string& path : paths) {
    EXPECT_TRUE(fs::exists(kSource + "/" + path)) << "docs/developer.md maps " << path << ", which is not there";
  }
  EXPECT_GE(paths.size(), 30u);
}

// The other way round: every source file of the program's folders is in
// the map of where each behaviour lives, each .cpp by name, and each
// header that has no .cpp of its own (a table, the codes).
TEST(DeveloperGuide, MapNamesEverySourceFile) {
  std::vector<std::string> paths = MappedPaths({"Where each behaviour lives"});
  const std::set<std::string> mapped(paths.begin(), paths.end());
  int files = 0;
  for (const char* folder : {"sys", "text", "console", "door", "game", "tools", "league", "bbs"}) {
    for (const auto& e : fs::recursive_directory_iterator(kSource + "/" + folder)) {
      const fs::path& p = e.path();
      if (p.extension() == ".h" && fs::exists(fs::path(p).replace_extension(".cpp"))) continue;
      if (p.extension() != ".cpp" && p.extension() != ".h") continue;
      files++;
      const std::string file = fs::relative(p, kSource).generic_string();
      EXPECT_TRUE(mapped.count(file)) << "docs/developer.md's map of where each behaviour lives leaves out " << file;
    }
  }
  EXPECT_GE(files, 50);
}

}  // namespace
