// The records beside the hall of fame: which entry each belongs to, the
// record a real game leaves under the table's lock (and the games that
// leave none), records of entries gone removed, and sixteen games ending
// at once on one shared table each keeping their own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/connection.h"
#include "door/input.h"
#include "game/flow.h"
#include "game/highscore.h"
#include "game/record.h"
#include "game/records.h"
#include "game/replay.h"
#include "sys/lock.h"
#include "sys/os.h"
#include "sys/textfile.h"
#include "tests/support/harness.h"

namespace {

std::vector<std::string> RecordFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& f : Files(dir)) {
    if (f.size() > 4 && f.substr(f.size() - 4) == ".tzr") names.push_back(f);
  }
  return names;
}

// A record of `total` under `name`, a second apart from others by start.
std::vector<uint8_t> Bytes(int32_t total, const char* name, int64_t start = 1700000000) {
  GameRecord r;
  r.startUtc = start;
  r.endUtc = start + 60;
  r.total = total;
  r.name = Text30(name);
  RecordLevel level;
  level.file = 1;
  level.pace = 100;
  level.steps = 3;
  level.elapsed = 30;
  level.points = total;
  level.end = kRecordCrashed;
  r.levels.push_back(level);
  std::vector<uint8_t> bytes;
  RecordWrite(r, bytes);
  return bytes;
}

void Keep(const TempDir& dir, const std::vector<uint8_t>& bytes) {
  dir.Write(RecordFileName(bytes), std::string(bytes.begin(), bytes.end()));
}

HighScoreTable Table(const std::vector<std::pair<int32_t, const char*>>& entries) {
  HighScoreTable t;
  HighScoreClear(t);
  for (size_t i = 0; i < entries.size(); i++) t.entry[i] = HighScoreEntry{entries[i].first, Text30(entries[i].second), {}};
  return t;
}

// The places (1-based) that found a record, in order.
std::vector<int> Places(const RecordsFound& found) {
  std::vector<int> places;
  for (int i = 0; i < kHighScoreEntries; i++) {
    if (!found.path[i].empty()) places.push_back(i + 1);
  }
  return places;
}

TEST(RecordsAttach, ByTotalAndNameOneRecordToAnEntry) {
  struct Case {
    const char* label;
    std::vector<std::pair<int32_t, const char*>> table;
    std::vector<std::vector<uint8_t>> records;
    std::vector<int> places;
  };
  const Case cases[] = {
      {"its own entry", {{900, "Bea"}, {500, "Ann"}}, {Bytes(500, "Ann")}, {2}},
      {"score edited by hand", {{900, "Ann"}}, {Bytes(500, "Ann")}, {}},
      {"name edited by hand", {{500, "Anna"}}, {Bytes(500, "Ann")}, {}},
      {"two equal entries, one record", {{500, "Ann"}, {500, "Ann"}}, {Bytes(500, "Ann")}, {1}},
      {"two equal entries, two games", {{500, "Ann"}, {500, "Ann"}},
       {Bytes(500, "Ann", 1700000000), Bytes(500, "Ann", 1700005000)}, {1, 2}},
      {"two games, one entry", {{500, "Ann"}}, {Bytes(500, "Ann", 1700000000), Bytes(500, "Ann", 1700005000)}, {1}},
      {"empty table", {}, {Bytes(500, "Ann")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    for (const auto& r : c.records) Keep(dir, r);
    RecordsFound found;
    RecordsAttach(Table(c.table), dir.path, found);
    EXPECT_EQ(Places(found), c.places);
    for (int p : c.places) {
      EXPECT_EQ(found.record[p - 1].total, c.table[static_cast<size_t>(p - 1)].first);
      EXPECT_TRUE(found.record[p - 1].name == c.table[static_cast<size_t>(p - 1)].second);
    }
  }
}

// Only a well-formed record under its own digest's name belongs anywhere.
TEST(RecordsAttach, FilesThatAreNoRecordsBelongNowhere) {
  TempDir dir;
  std::vector<uint8_t> good = Bytes(500, "Ann");
  std::string name = RecordFileName(good);
  std::string renamed = std::string(64, 'a') + ".tzr";
  dir.Write(renamed, std::string(good.begin(), good.end()));
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  dir.Write(RecordFileName(cut), std::string(cut.begin(), cut.end()));
  std::string upper = name;
  std::transform(upper.begin(), upper.end() - 4, upper.begin(), ::toupper);
  dir.Write(upper, std::string(good.begin(), good.end()));
  RecordsFound found;
  RecordsAttach(Table({{500, "Ann"}}), dir.path, found);
  EXPECT_EQ(Places(found), std::vector<int>{});
}

// ---------------------------------------------------------------- games in process

class GameRecords : public ::testing::Test {
 protected:
  ManualClock clock_;
  TempDir dir_;

  void SetUp() override {
    for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) {
      dir_.CopyFixture(std::string("e2e/") + screen, screen);
    }
    dir_.CopyFixture("e2e/crash.lvl", "Tazvik.1");
  }
  // One food next to the start, then a row of food.
  void TwoLevels() {
    dir_.CopyFixture("e2e/one_food.lvl", "Tazvik.1");
    dir_.CopyFixture("e2e/row_of_food.lvl", "Tazvik.2");
  }

  // One game with the keys queued (the opening key first).
  void Play(const std::string& keys, GameSetup setup = GameSetup{}, int32_t limitMs = 0) {
    ResetForGame();
    ChangeDir cd(dir_.path);
    Wire wire;
    DoorStuffKeys(Text(keys.c_str()));
    if (limitMs > 0) {
      DoorSetTimeUnit(1);
      DoorSetTimeLimit(limitMs);
    }
    RunGame(setup);
  }

  HighScoreTable Table() const {
    HighScoreTable t;
    EXPECT_TRUE(HighScoreLoadFrom(dir_.path.c_str(), t));
    return t;
  }
};

// Level 1 cleared (turn, eat, the box's key), then on level 2 five food
// eaten and a turn back into the snake, the game-over key, the name and
// the hall of fame's key.
const std::string kTwoLevels = " 6. 6.....4. Ann\r ";

TEST_F(GameRecords, AGameOverLeavesARecordThatHolds) {
  TwoLevels();
  Play(kTwoLevels);
  HighScoreTable table = Table();
  ASSERT_TRUE(table.entry[0].name == "Ann");
  std::vector<std::string> files = RecordFiles(dir_.path);
  ASSERT_EQ(files.size(), 1u);
  RecordsFound found;
  RecordsAttach(table, dir_.path, found);
  ASSERT_EQ(Places(found), std::vector<int>{1});
  const GameRecord& r = found.record[0];
  ASSERT_EQ(r.levels.size(), 2u);
  EXPECT_EQ(r.levels[0].end, kRecordCleared);
  EXPECT_EQ(r.levels[0].pace, 100);
  EXPECT_EQ(r.levels[1].end, kRecordCrashed);
  EXPECT_EQ(r.levels[1].pace, 90);
  EXPECT_EQ(r.levels[1].file, 2);
  EXPECT_LE(r.startUtc, r.endUtc);
  ReplayVerdict v = ReplayRecord(r, dir_.path);
  EXPECT_EQ(v.why, "");
  EXPECT_EQ(v.total, table.entry[0].score);
  // About a byte a key taken: 17 keys, two levels' numbers and digests.
  EXPECT_LT(ReadFile(dir_.path + "/" + files[0]).size(), 130u);
}

TEST_F(GameRecords, TheCallersTimeUpWithTheScoreStoredKeepsOne) {
  struct Case {
    const char* where;
    std::string keys;
    int32_t limitMs;
    const char* name;
    RecordEnd lastEnd;
  };
  const Case cases[] = {
      {"mid-level", " 6. 6...", 2000, "Zed", kRecordStopped},
      {"at a result box", " 6.", 700, "Zed", kRecordCleared},
      {"at the name prompt", " 6. 6.....4. Ab", 4000, "Zed", kRecordCrashed},
  };
  TwoLevels();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    for (const std::string& f : RecordFiles(dir_.path)) unlink((dir_.path + "/" + f).c_str());
    unlink((dir_.path + "/Tazvik.HiS").c_str());
    GameSetup setup;
    setup.callerName = Text30("Zed");
    Play(c.keys, setup, c.limitMs);
    EXPECT_EQ(DoorEndNoted(), kDoorEndTimeUp);
    HighScoreTable table = Table();
    EXPECT_TRUE(table.entry[0].name == c.name);
    RecordsFound found;
    RecordsAttach(table, dir_.path, found);
    ASSERT_EQ(Places(found), std::vector<int>{1});
    EXPECT_EQ(found.record[0].levels.back().end, c.lastEnd);
    ReplayVerdict v = ReplayRecord(found.record[0], dir_.path);
    EXPECT_EQ(v.why, "");
    EXPECT_EQ(v.total, table.entry[0].score);
  }
}

TEST_F(GameRecords, NoRecordWithoutAScoreInTheTable) {
  struct Case {
    const char* label;
    std::string keys;
    bool demo;
  };
  const Case cases[] = {
      {"quit", " 6\x1bY", false},
      {"demonstration", " ", true},
      {"below the table", " 6..4. Kim\r ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.CopyFixture("hiscore/full_1500_down_to_100.his", "Tazvik.HiS");
    dir_.Write("Tazvik.Rec", "6..4\r\n");
    GameSetup setup;
    setup.demo = c.demo;
    Play(c.keys, setup);
    EXPECT_EQ(RecordFiles(dir_.path), std::vector<std::string>{});
    EXPECT_EQ(dir_.Read("Tazvik.HiS"), ReadFile(std::string(TAZVIK_FIXTURES) + "/hiscore/full_1500_down_to_100.his"));
  }
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// An entry edited by hand has no record; the record it had is removed at
// the next rewrite, and so is the record of an entry pushed out.
TEST_F(GameRecords, RecordsOfEntriesGoneAreRemovedAtTheNextRewrite) {
  Play(" 6..4. Ann\r ");  // 10 points
  ASSERT_EQ(RecordFiles(dir_.path).size(), 1u);
  dir_.Write("Tazvik.HiS", ReplaceAll(dir_.Read("Tazvik.HiS"), "10\r\nAnn", "900\r\nAnn"));
  RecordsFound found;
  RecordsAttach(Table(), dir_.path, found);
  EXPECT_EQ(Places(found), std::vector<int>{});
  EXPECT_EQ(RecordFiles(dir_.path).size(), 1u) << "left alone until the table is rewritten";

  Play(" 6.4. Bob\r ");  // 5 points: place 2 under the edited 900
  HighScoreTable table = Table();
  EXPECT_TRUE(table.entry[1].name == "Bob");
  RecordsAttach(table, dir_.path, found);
  EXPECT_EQ(Places(found), std::vector<int>{2});
  EXPECT_EQ(RecordFiles(dir_.path).size(), 1u);

  // Fourteen better scores above Bob: Cy's 10 pushes him out, and his
  // record goes with him.
  std::string full;
  for (int i = 0; i < 14; i++) full += std::to_string(2000 - i) + "\r\nX\r\n\r\n";
  dir_.Write("Tazvik.HiS", full + "5\r\nBob\r\n\r\n");
  RecordsAttach(Table(), dir_.path, found);
  EXPECT_EQ(Places(found), std::vector<int>{15});
  Play(" 6..4. Cy\r ");
  table = Table();
  EXPECT_TRUE(table.entry[14].name == "Cy");
  RecordsAttach(table, dir_.path, found);
  EXPECT_EQ(Places(found), std::vector<int>{15});
  EXPECT_EQ(RecordFiles(dir_.path).size(), 1u);
}

// A table shared through a symlink: the records lie beside its real file.
TEST_F(GameRecords, BesideTheRealFileOfASharedTable) {
  TempDir shared;
  shared.Write("Tazvik.HiS", "");
  ASSERT_EQ(symlink((shared.path + "/Tazvik.HiS").c_str(), (dir_.path + "/Tazvik.HiS").c_str()), 0);
  Play(" 6..4. Ann\r ");
  EXPECT_EQ(RecordFiles(dir_.path), std::vector<std::string>{});
  ASSERT_EQ(RecordFiles(shared.path).size(), 1u);
  EXPECT_EQ(RecordsDirOf(dir_.path), shared.path);
  HighScoreTable table = Table();
  RecordsFound found;
  RecordsAttach(table, RecordsDirOf(dir_.path), found);
  EXPECT_EQ(Places(found), std::vector<int>{1});
}

// A door directory the game may not write in (as the door's user when
// we are root) keeps the score and says in the sysop's log why the record
// is missing.
TEST_F(GameRecords, ARecordThatCannotBeWrittenIsNoted) {
  dir_.Write("Tazvik.HiS", "");
  ASSERT_EQ(chmod((dir_.path + "/Tazvik.HiS").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir_.path.c_str(), 0555), 0);
  std::string out;
  int code = RunInChild(
      [&] {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(97);
        GameSetup setup;
        setup.note = [](const char* line) { printf("%s\n", line); };
        Play(" 6..4. Ann\r ", setup);
        fflush(stdout);
        _exit(0);
      },
      out);
  ASSERT_EQ(chmod(dir_.path.c_str(), 0755), 0);
  EXPECT_EQ(code, 0);
  EXPECT_NE(dir_.Read("Tazvik.HiS").find("Ann"), std::string::npos);
  EXPECT_NE(out.find(" not written: Permission denied"), std::string::npos) << out;
  EXPECT_EQ(RecordFiles(dir_.path), std::vector<std::string>{});
}

// ---------------------------------------------------------------- sixteen at once

// Whether /proc/locks shows `count` processes blocked on a lock.
bool Waiters(int count) {
  for (int i = 0; i < 2000; i++) {
    std::string locks = ReadFile("/proc/locks");
    int waiting = 0;
    for (size_t at = locks.find("->"); at != std::string::npos; at = locks.find("->", at + 2)) waiting++;
    if (waiting >= count) return true;
    usleep(5 * 1000);
  }
  return false;
}

// Sixteen nodes share one door directory; their games all reach the
// hall of fame while a seventeenth holds the table's lock, then end at
// once. Node k eats k food: the fifteen best stay, each with its own
// record; the one pushed out keeps none.
TEST(SixteenGames, EndingAtOnceEachKeepsItsOwn) {
  constexpr int kNodes = 16;
  TempDir dir;
  for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) {
    dir.CopyFixture(std::string("e2e/") + screen, screen);
  }
  dir.CopyFixture("e2e/row_of_food.lvl", "Tazvik.1");
  dir.Write("Tazvik.HiS", "");
  RtFileLock held = RtLock((dir.path + "/Tazvik.Lck").c_str());
  ASSERT_GE(held.fd, 0);
  fflush(nullptr);
  std::vector<pid_t> nodes;
  for (int k = 1; k <= kNodes; k++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(30);
      close(held.fd);  // the lock is the parent's, not this copy's
      if (chdir(dir.path.c_str()) != 0) _exit(99);
      OsClockUseManual(10 * 3600000);
      ResetForGame();
      // Opening key, the turn, k + 1 steps to the k-th food, the turn back,
      // the crash step's key, the game-over key, the name, the last key.
      std::string keys = " 6" + std::string(static_cast<size_t>(k), '.') + "4. P" + std::to_string(k) + "\r ";
      DoorStuffKeys(Text(keys.c_str()));
      RunGame(GameSetup{});
      _exit(DoorEndNoted() == kDoorEndGameOver ? 0 : 98);
    }
    nodes.push_back(pid);
  }
  // Every node stands at the table's lock before any may have it.
  EXPECT_TRUE(Waiters(kNodes));
  RtUnlock(held);
  for (pid_t pid : nodes) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  HighScoreTable table;
  ASSERT_TRUE(HighScoreLoadFrom(dir.path.c_str(), table));
  for (int place = 1; place <= kHighScoreEntries; place++) {
    const int k = kNodes + 1 - place;
    EXPECT_EQ(table.entry[place - 1].score, 5 * k);
    EXPECT_TRUE(table.entry[place - 1].name == ("P" + std::to_string(k)).c_str());
  }
  EXPECT_EQ(RecordFiles(dir.path).size(), static_cast<size_t>(kHighScoreEntries));
  RecordsFound found;
  RecordsAttach(table, dir.path, found);
  ASSERT_EQ(Places(found).size(), static_cast<size_t>(kHighScoreEntries));
  for (int i = 0; i < kHighScoreEntries; i++) {
    ReplayVerdict v = ReplayRecord(found.record[i], dir.path);
    EXPECT_EQ(v.why, "") << "place " << i + 1;
    EXPECT_EQ(v.total, table.entry[i].score);
  }
}

}  // namespace
