// The high-score table: files read, the total placed, the name asked, the
// table written back and the hall of fame listed, for a table of files.
#include <grp.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "door/door.h"
#include "door/input.h"
#include "game/highscore.h"
#include "sys/os.h"
#include "sys/signals.h"
#include "tests/support/harness.h"
#include "tools/bulletin.h"

namespace {

struct Entry {
  int32_t score;
  std::string name;
  std::string comment;
};

const std::string kCyan = Esc("[0;36;40;1m");
const std::string kClear = Esc("[2J");
const std::string kFam = "Hall of Fame\r\n";
const std::string kWow = "A place among the best!\r\n";
const std::string kFamScreen = kCyan + kClear + kFam;
const std::string kNamePrompt =
    Esc("[24;1H") + Esc("[0;32;40;1m") + "Please enter your name : " + Esc("[0;37;40;1m");

std::string Go(int x, int y) { return Esc("[" + std::to_string(y) + ";" + std::to_string(x) + "H"); }

std::vector<Entry> Fifteen(std::vector<Entry> entries) {
  entries.resize(15, Entry{0, "", ""});
  return entries;
}

// The file as the game writes it: three CR LF lines per entry, 15 entries.
std::string HisFile(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : Fifteen(entries)) out += std::to_string(e.score) + "\r\n" + e.name + "\r\n" + e.comment + "\r\n";
  return out;
}

// The listing drawn over the hall-of-fame screen.
std::string Listing(const std::vector<Entry>& entries, int place) {
  std::string out;
  std::vector<Entry> all = Fifteen(entries);
  for (int i = 1; i <= 15; i++) {
    const Entry& e = all[static_cast<size_t>(i - 1)];
    std::string colour = i % 2 == 1 ? "33" : "37";
    out += Esc("[0;" + colour + ";40;1" + (i == place ? ";5m" : "m"));
    if (e.score > 0) {
      std::string s = std::to_string(e.score);
      out += Go(10 - static_cast<int>(s.size()), i + 3) + s;
    }
    if (!e.name.empty()) out += Go(12, i + 3) + e.name;
  }
  return out;
}

// Fifteen entries from `top` down in steps, named from `prefix` and the place.
std::vector<Entry> Numbered(const std::string& prefix, int32_t top, int32_t step) {
  std::vector<Entry> t;
  for (int i = 0; i < 15; i++) {
    std::string place = std::to_string(i + 1);
    t.push_back({top - step * i, prefix + (i < 9 ? "0" : "") + place, ""});
  }
  return t;
}

// full_1500_down_to_100.his
std::vector<Entry> FullTable() { return Numbered("Player ", 1500, 100); }

std::vector<Entry> Insert(std::vector<Entry> t, int place, Entry e) {
  t = Fifteen(t);
  t.insert(t.begin() + (place - 1), e);
  t.resize(15);
  return t;
}

// The first fifteen of twenty_entries.his.
std::vector<Entry> TwentyEntriesFirstFifteen() { return Numbered("E", 2000, 10); }

struct HiCase {
  const char* label;
  const char* fixture;  // nullptr: no high-score file
  int32_t total;
  std::string keys;  // the name, then the key that ends the listing
  int place;         // 16: the total does not enter
  std::vector<Entry> listed;
};

std::vector<HiCase> Cases() {
  const Entry ann{0, "Ann", ""};
  auto with = [&](int32_t total) { return Entry{total, ann.name, ""}; };
  return {
      {"absent_file", nullptr, 120, "Ann\rk", 1, {with(120)}},
      {"tie_ranks_below", "full_1500_down_to_100.his", 1000, "Ann\rk", 7, Insert(FullTable(), 7, with(1000))},
      {"equal_to_entry_15_stays_out", "full_1500_down_to_100.his", 100, "k", 16, FullTable()},
      {"top_score_drops_entry_15", "full_1500_down_to_100.his", 1501, "Ann\rk", 1, Insert(FullTable(), 1, with(1501))},
      {"comment_moves_with_entry", "comments_on_entries.his", 150, "Ann\rk", 3,
       {{300, "Bea", "first comment"}, {200, "Cid", ""}, with(150), {100, "Dot", "third one"}}},
      {"twenty_entries_read_as_15", "twenty_entries.his", 1995, "Ann\rk", 2,
       Insert(TwentyEntriesFirstFifteen(), 2, with(1995))},
      {"twenty_entries_below_all", "twenty_entries.his", 1860, "k", 16, TwentyEntriesFirstFifteen()},
      {"long_name_and_comment_cut", "long_name_and_comment.his", 950, "Ann\rk", 1,
       {with(950), {900, std::string(30, 'N'), std::string(80, 'C')}}},
      {"blanks_around_score", "blanks_around_score.his", 260, "Ann\rk", 1, {with(260), {250, "Eve", ""}}},
      {"loose_layout", "loose_layout.his", 650, "Ann\rk", 2,
       {{700, "Al", ""}, with(650), {600, "", ""}, {500, "", ""}}},
      {"zero_into_absent_file", nullptr, 0, "k", 16, {}},
      {"zero_into_all_zero_table", "all_zero.his", 0, "k", 16, {}},
      {"negative_nameless_and_nine_digits", "negative_and_nameless.his", 5, "Ann\rk", 5,
       {{-5, "Neg", ""}, {300, "", ""}, {0, "Zed", ""}, {123456789, "Nine", ""}, with(5)}},
      {"empty_name", nullptr, 50, "\rk", 1, {{50, "", ""}}},
      {"name_left_with_esc", nullptr, 50, "Bo\x1bk", 1, {{50, "", ""}}},
      {"name_cut_at_30", nullptr, 77, std::string(35, 'z') + "\rk", 1, {{77, std::string(30, 'z'), ""}}},
  };
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  return a;
}

class HighScoreTest : public ::testing::TestWithParam<HiCase> {
 protected:
  void SetUp() override {
    ResetForGame();
  }
};

TEST_P(HighScoreTest, PlacesWritesAndLists) {
  const HiCase& c = GetParam();
  TempDir dir;
  if (c.fixture) dir.CopyFixture(std::string("hiscore/") + c.fixture, "Tazvik.HiS");
  std::string before = c.fixture ? dir.Read("Tazvik.HiS") : "";
  dir.Write("Tazvik.Fam", kFam);
  dir.Write("Tazvik.Wow", kWow);
  ChangeDir cd(dir.path);
  Wire wire;
  DoorStuffKeys(Text(c.keys.c_str()));

  UpdateHighScores(c.total, Text30(), nullptr);

  std::string bytes = wire.Take();
  EXPECT_FALSE(DoorAborted());
  EXPECT_EQ(DoorKeysWaiting(), 0);
  size_t fam = bytes.rfind(kFamScreen);
  ASSERT_NE(fam, std::string::npos);
  EXPECT_EQ(bytes.substr(fam + kFamScreen.size()), Listing(c.listed, c.place));
  if (c.place <= 15) {
    EXPECT_EQ(bytes.substr(0, kCyan.size() + kClear.size() + kWow.size() + kNamePrompt.size()),
              kCyan + kClear + kWow + kNamePrompt);
    EXPECT_EQ(dir.Read("Tazvik.HiS"), HisFile(c.listed));
  } else {
    EXPECT_EQ(fam, 0u);  // no banner, no prompt
    EXPECT_EQ(dir.Exists("Tazvik.HiS"), c.fixture != nullptr);
    if (c.fixture) {
      EXPECT_EQ(dir.Read("Tazvik.HiS"), before);
    }
    // Nothing was made for a score that stays out: no lock, no temporary file.
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"Tazvik.Fam", "Tazvik.Wow"}) +
                                     (c.fixture ? std::vector<std::string>{"Tazvik.HiS"} : std::vector<std::string>{}));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HighScoreTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HiCase>& info) { return std::string(info.param.label); });

// A fresh door that gives up on a missing key after 2 s, and a directory
// with the hall-of-fame screen and the given table (a fixture, or none).
static void PrepareDoor(const TempDir& dir, const char* table) {
  ResetForGame();
  if (table != nullptr) dir.CopyFixture(table, "Tazvik.HiS");
  dir.Write("Tazvik.Fam", kFam);
}

TEST(HighScore, FirstScoreCreatesTheFile) {
  TempDir dir;
  PrepareDoor(dir, nullptr);
  ChangeDir cd(dir.path);
  Wire wire;
  DoorStuffKeys(Text("Ann\rk"));
  UpdateHighScores(120, Text30(), nullptr);

  std::string want = "120\r\nAnn\r\n\r\n";
  for (int i = 0; i < 14; i++) want += "0\r\n\r\n\r\n";
  EXPECT_EQ(dir.Read("Tazvik.HiS"), want);

  std::string bytes = wire.Take();
  // The banner is missing here: its message, then the prompt.
  EXPECT_EQ(bytes.find(kCyan + kClear + "Screen missing : Tazvik.Wow" + kNamePrompt), 0u);
  std::string listing = Esc("[0;33;40;1;5m") + Esc("[4;7H") + "120" + Esc("[4;12H") + "Ann";
  for (int i = 2; i <= 15; i++) listing += Esc(i % 2 == 0 ? "[0;37;40;1m" : "[0;33;40;1m");
  EXPECT_EQ(bytes.substr(bytes.rfind(kFamScreen) + kFamScreen.size()), listing);

  EXPECT_EQ(ConsoleRowText(4), "      120  Ann" + std::string(66, ' '));
  for (int x = 7; x <= 9; x++) EXPECT_EQ(ConsoleCellAt(x, 4).attr, 0x8E) << x;
  for (int x = 12; x <= 14; x++) EXPECT_EQ(ConsoleCellAt(x, 4).attr, 0x8E) << x;
  for (int row = 5; row <= 18; row++) EXPECT_EQ(ConsoleRowText(row), std::string(80, ' ')) << row;
}

TEST(HighScore, EvenPlaceBlinksWhite) {
  TempDir dir;
  PrepareDoor(dir, "hiscore/full_1500_down_to_100.his");
  ChangeDir cd(dir.path);
  Wire wire;
  DoorStuffKeys(Text("Kim\rk"));
  UpdateHighScores(1450, Text30(), nullptr);  // place 2, row 5
  wire.Take();
  EXPECT_EQ(ConsoleRowText(5).substr(0, 14), "     1450  Kim");
  EXPECT_EQ(ConsoleCellAt(6, 5).attr, 0x8F);
  EXPECT_EQ(ConsoleCellAt(12, 5).attr, 0x8F);
  EXPECT_EQ(ConsoleCellAt(6, 4).attr, 0x0E);
  EXPECT_EQ(ConsoleCellAt(6, 6).attr, 0x0E);
  EXPECT_EQ(ConsoleCellAt(6, 7).attr, 0x0F);
}

// A name typed into the table by hand, or written by another program, is
// text: its control bytes reach neither the caller nor the sysop's screen.
TEST(HighScore, NamesAreDrawnWithEveryControlByteAsABlank) {
  ResetForGame();
  Wire wire;
  HighScoreTable table;
  HighScoreClear(table);
  table.entry[0].score = 500;
  table.entry[0].name = Text30("\x1b[2J\r\nX\x07\x16\x08\x05\x7f");
  HighScoreDrawEntries(table, kHighScoreNoPlace);
  const std::string bytes = wire.Take();
  EXPECT_NE(bytes.find(Esc("[4;12H") + " [2J  X     "), std::string::npos);
  // Past the colour and cursor codes of the drawing itself, nothing but text.
  std::string text = std::regex_replace(bytes, std::regex("\x1b\\[[0-9;]*[mH]"), "");
  for (unsigned char c : text) EXPECT_FALSE(TextIsControl(c)) << static_cast<int>(c);
  EXPECT_EQ(ConsoleRowText(4), "      500   [2J  X     " + std::string(57, ' '));
}

// The drop file's name is offered at the prompt: a first letter replaces
// it, Backspace edits it, Enter and ESC keep it.
TEST(HighScore, TheOfferedNameIsReplacedEditedOrKept) {
  struct Case {
    std::string keys;
    std::string stored;
  };
  const Case cases[] = {{"Bye\rk", "Bye"}, {"\b\bxel\rk", "BobSyxel"}, {"\rk", "BobSync"}, {"Bye\x1bk", "BobSync"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDir dir;
    PrepareDoor(dir, nullptr);
    ChangeDir cd(dir.path);
    Wire wire;
    DoorStuffKeys(Text(c.keys.c_str()));
    UpdateHighScores(120, Text30("BobSync"), nullptr);
    EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, 7 + c.stored.size()), "120\r\n" + c.stored + "\r\n");
  }
}

// One end of a game in a child in dir, as the door's user when asked (and
// we are root): the total, the keys (name, then the listing's key).
// Returns the exit code (128 + signal when killed); report gets stdout.
int EndGameInChild(const std::string& dir, int32_t total, const std::string& keys, std::string& report,
                   bool asDoorUser = true);

// A score word that is no 32-bit number ends the program with error 106
// before anything is written.
TEST(HighScore, MalformedScoreIsFatalAndLeavesFileAlone) {
  for (const char* fixture : {"malformed_score.his", "score_beyond_32_bits.his"}) {
    TempDir dir;
    dir.CopyFixture(std::string("hiscore/") + fixture, "Tazvik.HiS");
    std::string before = dir.Read("Tazvik.HiS");
    std::string report;
    EXPECT_EQ(EndGameInChild(dir.path, 10000, "Ann\rk", report, false), 106) << fixture;
    EXPECT_NE(report.find("Runtime error 106"), std::string::npos) << fixture;
    EXPECT_EQ(dir.Read("Tazvik.HiS"), before) << fixture;
  }
}

// The idle call a key wait makes right before it waits.
static std::atomic<bool> gKeyWaitBegun{false};
static void NoteKeyWait() { gKeyWaitBegun = true; }

// A caller who hangs up (the line gone, or SIGHUP from the BBS) at the
// name prompt keeps the score under the name as it stands; the door still
// ends as on any hang-up.
TEST(HighScore, AHangUpAtTheNamePromptKeepsTheScore) {
  struct Case {
    const char* offered;
    std::string typed;  // before the hang-up
    bool signal;        // SIGHUP rather than the line's end
    std::string stored;
  };
  const Case cases[] = {
      {"Bob", "", false, "Bob"}, {"Bob", "Al", false, "Al"}, {"Bob", "\b", false, "Bo"},
      {"", "Zo", false, "Zo"},   {"", "", false, ""},        {"Bob", "Al", true, "Al"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + (c.signal ? " SIGHUP" : ""));
    TempDir dir;
    dir.Write("Tazvik.Fam", kFam);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(20);
      if (chdir(dir.path.c_str()) != 0) _exit(99);
      ResetForGame();
      DoorSetKeyTimeout(10000);
      OsInstallSignals(1);
      Wire wire;
      DoorStuffKeys(Text(c.typed.c_str()));
      // The hang-up comes while the prompt waits for the next key: once the
      // wait's idle call has run and the main thread is seen in the wait.
      OsSetIdleHook(NoteKeyWait);
      bool signal = c.signal;
      const int prompt = ThreadId();
      std::thread([signal, prompt] {
        while (!gKeyWaitBegun.load()) usleep(1000);
        if (!WaitUntilPolling(getpid(), prompt, 10000)) _exit(98);
        if (signal) {
          kill(getpid(), SIGHUP);
        } else {
          DoorQueueKey(-1);
        }
      }).detach();
      UpdateHighScores(120, Text30(c.offered), nullptr);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ASSERT_TRUE(dir.Exists("Tazvik.HiS"));
    EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, 7 + c.stored.size()), "120\r\n" + c.stored + "\r\n");
  }
}

// ---------------------------------------------------------------- the table file's owner and place

// The door's user: another user than the one who installed the door
// directory when the suite runs as root; otherwise ourselves, kept out by
// the permission bits alone.
constexpr uid_t kDoorUser = 65534;
bool AsRoot() { return getuid() == 0; }

void GiveToDoorUser(const std::string& path) {
  if (AsRoot()) {
    ASSERT_EQ(lchown(path.c_str(), kDoorUser, kDoorUser), 0) << path;
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

int EndGameInChild(const std::string& dir, int32_t total, const std::string& keys, std::string& report,
                   bool asDoorUser) {
  int out[2];
  if (pipe(out) != 0) return -1;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], 1);
    if (asDoorUser && AsRoot() && (setgroups(0, nullptr) != 0 || setgid(kDoorUser) != 0 || setuid(kDoorUser) != 0)) _exit(97);
    if (chdir(dir.c_str()) != 0) _exit(99);
    ResetForGame();
    DoorStuffKeys(Text(keys.c_str()));
    UpdateHighScores(total, Text30(), [](const HighScoreTable& table) { BulletinWriteBeside(table); });  // as the door wires it
    _exit(0);
  }
  close(out[1]);
  report.clear();
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) report.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A door directory installed by someone else, which the door's user may
// not write in: only the table (and the trace) are writable. A lock file
// left by another user, with that user's mode 0644 (0444 when we are that
// user ourselves), can only be opened for reading. Every game still ends
// normally, a qualifying name is kept, and the table keeps its owner and
// mode; nothing new appears in the directory.
TEST(HighScoreFile, DirectoryTheDoorMayNotWriteIn) {
  struct Case {
    const char* label;
    bool lockFile;  // another user's Tazvik.Lck is there
    int32_t total;
    bool enters;
  };
  const Case cases[] = {
      {"others_lock_score_enters", true, 1450, true},
      {"others_lock_score_stays_out", true, 50, false},
      {"no_lock_score_enters", false, 1450, true},
      {"no_lock_score_stays_out", false, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    dir.CopyFixture("hiscore/full_1500_down_to_100.his", "Tazvik.HiS");
    dir.Write("Tazvik.Fam", kFam);
    dir.Write("Tazvik.Wow", kWow);
    const std::string table = dir.path + "/Tazvik.HiS";
    ASSERT_EQ(chmod(table.c_str(), 0666), 0);
    if (c.lockFile) {
      dir.Write("Tazvik.Lck", "");
      ASSERT_EQ(chmod((dir.path + "/Tazvik.Lck").c_str(), AsRoot() ? 0644 : 0444), 0);
    }
    ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    const std::vector<std::string> before = Entries(dir.path);
    struct stat old{};
    ASSERT_EQ(stat(table.c_str(), &old), 0);

    std::string report;
    int code = EndGameInChild(dir.path, c.total, c.enters ? "Kim\rk" : "k", report);
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);  // lets TempDir clean up

    EXPECT_EQ(code, 0) << report;
    EXPECT_EQ(report, "");
    EXPECT_EQ(Entries(dir.path), before);
    std::vector<Entry> want = FullTable();
    if (c.enters) want = Insert(want, 2, Entry{c.total, "Kim", ""});
    EXPECT_EQ(dir.Read("Tazvik.HiS"), HisFile(want));
    struct stat now{};
    ASSERT_EQ(stat(table.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, old.st_mode);
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_ino, old.st_ino);  // rewritten where it is
    if (c.lockFile) {
      EXPECT_EQ(ModeOf(dir.path + "/Tazvik.Lck") & 0777, AsRoot() ? 0644u : 0444u);
    }
  }
}

// A table shared by several door directories through a symlink: the
// score goes to the shared target, the link stays a link, the target keeps
// its mode, and the lock and the bulletins live beside the target, where
// every directory sharing it finds the same ones.
TEST(HighScoreFile, SymlinkedTableIsWrittenThrough) {
  TempDir shared, door;
  shared.CopyFixture("hiscore/full_1500_down_to_100.his", "Tazvik.HiS");
  const std::string target = shared.path + "/Tazvik.HiS";
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  GiveToDoorUser(target);
  GiveToDoorUser(shared.path);
  GiveToDoorUser(door.path);
  ASSERT_EQ(chmod(shared.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod(door.path.c_str(), 0755), 0);
  door.Write("Tazvik.Fam", kFam);
  door.Write("Tazvik.Wow", kWow);
  const std::string link = door.path + "/Tazvik.HiS";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  std::string report;
  EXPECT_EQ(EndGameInChild(door.path, 1450, "Kim\rk", report), 0) << report;

  EXPECT_TRUE(S_ISLNK(ModeOf(link)));
  EXPECT_EQ(shared.Read("Tazvik.HiS"), HisFile(Insert(FullTable(), 2, Entry{1450, "Kim", ""})));
  EXPECT_EQ(ModeOf(target) & 07777, 0640u);
  // The bulletins go beside the table's real file.
  EXPECT_EQ(Entries(shared.path), (std::vector<std::string>{"Tazvik-fame.ans", "Tazvik-fame.html", "Tazvik-fame.txt",
                                                            "Tazvik.HiS", "Tazvik.Lck"}));
  EXPECT_EQ(Entries(door.path), (std::vector<std::string>{"Tazvik.Fam", "Tazvik.HiS", "Tazvik.Wow"}));
}

// The replacement keeps the table's group where the door's user may set
// it (root may set any).
TEST(HighScoreFile, ReplacementKeepsModeAndGroup) {
  if (!AsRoot()) GTEST_SKIP() << "needs a group other than our own";
  TempDir dir;
  PrepareDoor(dir, "hiscore/full_1500_down_to_100.his");
  const std::string table = dir.path + "/Tazvik.HiS";
  ASSERT_EQ(chown(table.c_str(), 0, kDoorUser), 0);
  ASSERT_EQ(chmod(table.c_str(), 0664), 0);
  ChangeDir cd(dir.path);
  Wire wire;
  DoorStuffKeys(Text("Kim\rk"));
  UpdateHighScores(1450, Text30(), nullptr);
  struct stat now{};
  ASSERT_EQ(stat(table.c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 07777, 0664u);
  EXPECT_EQ(now.st_gid, kDoorUser);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), HisFile(Insert(FullTable(), 2, Entry{1450, "Kim", ""})));
}

}  // namespace
