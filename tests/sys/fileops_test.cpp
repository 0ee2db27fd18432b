// Files shared with other programs: a file read only when it is a regular
// file, by an open that never waits; a set of files replaced together or
// not at all; a new file or directory takes the umask, so a mailer in the
// same group can change and remove it; a file made only where none is.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sys/dir.h"
#include "sys/fileops.h"
#include "sys/outfile.h"
#include "sys/wholefile.h"
#include "tests/support/harness.h"

TEST(FileOps, OnlyARegularFileIsReadAndNothingWaits) {
  TempDir dir;
  dir.Write("packet.tzl", "TAZVIKLG and more");
  std::filesystem::create_directory(dir.path + "/folder.tzl");
  ASSERT_EQ(mkfifo((dir.path + "/fifo.tzl").c_str(), 0600), 0);
  struct Case {
    std::string path;
    size_t limit;
    bool read;
    const char* want;
  };
  const Case cases[] = {
      {dir.path + "/packet.tzl", 100, true, "TAZVIKLG and more"},
      {dir.path + "/packet.tzl", 8, true, "TAZVIKLG"},
      {dir.path + "/packet.tzl", 0, true, ""},
      {dir.path + "/fifo.tzl", 100, false, ""},  // no writer: a blocking open would wait for ever
      {"/dev/zero", 100, false, ""},
      {dir.path + "/folder.tzl", 100, false, ""},
      {dir.path + "/missing.tzl", 100, false, ""},
  };
  // A read that waits ends the test program instead of hanging it.
  alarm(30);
  for (const Case& c : cases) {
    std::vector<uint8_t> out{'x'};
    EXPECT_EQ(RtReadRegular(c.path.c_str(), c.limit, out), c.read) << c.path;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.want) << c.path;
  }
  alarm(0);
}

TEST(FileOps, ASetIsReplacedWholeOrNotAtAll) {
  TempDir dir;
  const std::string names[] = {"a.txt", "b.txt", "c.txt"};
  for (const std::string& n : names) dir.Write(n, "old " + n);
  std::string paths[3];
  for (int i = 0; i < 3; i++) paths[i] = dir.path + "/" + names[i];
  const std::string bytes = "new";
  RtWholeFile set[3];
  for (int i = 0; i < 3; i++) set[i] = RtWholeFile{paths[i].c_str(), bytes.data(), bytes.size()};
  // The last one cannot be written (a folder stands in its place).
  std::filesystem::remove(paths[2]);
  std::filesystem::create_directory(paths[2]);
  EXPECT_FALSE(RtReplaceWholeSet(set, 3));
  EXPECT_EQ(dir.Read("a.txt"), "old a.txt");
  EXPECT_EQ(dir.Read("b.txt"), "old b.txt");
  std::filesystem::remove(paths[2]);
  EXPECT_TRUE(RtReplaceWholeSet(set, 3));
  for (const std::string& n : names) EXPECT_EQ(dir.Read(n), "new") << n;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 3) << "no temporary file left";
}

static unsigned ModeOf(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return 01000;  // no such file: never a mode
  return st.st_mode & 07777;
}

struct UmaskCase {
  mode_t umask;
  unsigned file, dir;
};

TEST(RtFileModes, NewFilesAndDirectoriesTakeTheUmask) {
  const UmaskCase cases[] = {
      {022, 0644, 0755},  // a lone user
      {002, 0664, 0775},  // the BBS's event sharing the mailer's group
      {077, 0600, 0700},
      {0, 0666, 0777},
  };
  for (const UmaskCase& c : cases) {
    TempDir dir;
    mode_t old = umask(c.umask);
    RtExclusiveResult made = RtCreateExclusive((dir.path + "/00010001.bsy").c_str(), "1\n", 2, 0666);
    bool appended = RtAppend((dir.path + "/00010001.flo").c_str(), "^/x\n", 4);
    bool dirs = RtMakeDirectories((dir.path + "/outb/00010001.pnt").c_str());
    umask(old);
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umask);
    ASSERT_EQ(made, kRtExclusiveMade);
    ASSERT_TRUE(appended);
    ASSERT_TRUE(dirs);
    EXPECT_EQ(ModeOf(dir.path + "/00010001.bsy"), c.file);
    EXPECT_EQ(ModeOf(dir.path + "/00010001.flo"), c.file);
    EXPECT_EQ(ModeOf(dir.path + "/outb"), c.dir);
    EXPECT_EQ(ModeOf(dir.path + "/outb/00010001.pnt"), c.dir);
  }
}

// Of a name only one maker ever wins, nothing there is overwritten, and a
// file that could not be written whole is not left behind as if made.
TEST(FileOps, AnExclusiveFileIsMadeOnceAndWholeOrNotAtAll) {
  TempDir dir;
  dir.Write("taken.bsy", "4242\n");
  const std::string big(8192, 'k');
  struct Case {
    const char* name;
    const std::string& bytes;
    unsigned mode;
    rlim_t sizeLimit;  // RLIM_INFINITY: none
    RtExclusiveResult result;
    const char* left;  // what is at the name afterwards; nullptr: nothing
    unsigned leftMode;
  };
  const std::string pid = "77\n", secret = "seed\n";
  const Case cases[] = {
      {"new.bsy", pid, 0666, RLIM_INFINITY, kRtExclusiveMade, "77\n", 0644},
      {"league.key", secret, 0600, RLIM_INFINITY, kRtExclusiveMade, "seed\n", 0600},
      {"taken.bsy", pid, 0666, RLIM_INFINITY, kRtExclusiveExists, "4242\n", 0644},
      {"gone/new.bsy", pid, 0666, RLIM_INFINITY, kRtExclusiveFailed, nullptr, 0},
      {"cut.bsy", big, 0666, 4096, kRtExclusiveFailed, nullptr, 0},  // the disk took only a part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path + "/" + c.name;
    // In a child: the file-size limit must not stay with the test.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      umask(022);
      rlimit limit{c.sizeLimit, c.sizeLimit};
      if (c.sizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(98);
      _exit(RtCreateExclusive(path.c_str(), c.bytes.data(), c.bytes.size(), c.mode));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.result));
    if (c.left == nullptr) {
      EXPECT_EQ(ModeOf(path), 01000u) << "nothing left";
    } else {
      EXPECT_EQ(ReadFile(path), c.left);
      EXPECT_EQ(ModeOf(path), c.leftMode);
    }
  }
}
