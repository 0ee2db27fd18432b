// Output files: exact bytes, replacements committed whole or not at all,
// and a failed create as a fatal end.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sys/exit.h"
#include "sys/outfile.h"
#include "tests/support/harness.h"

static std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------- output

TEST(RtOutFile, ExactBytes) {
  TempDir dir;
  std::string path = dir.path + "/out.txt";
  dir.Write("out.txt", "old content that is longer than the new one........................");
  RtOutFile out;
  RtCreate(out, path.c_str());
  RtWriteInt(out, 120);
  RtWriteLineEnd(out);
  RtWriteText(out, "Name");
  RtWriteLineEnd(out);
  RtWriteLineEnd(out);
  RtWriteInt(out, INT32_MIN);
  RtWriteInt(out, 0);
  RtWriteInt(out, -1);
  RtWriteLineEnd(out);
  const uint8_t raw[] = {0x00, 0x1A, 0xFF, '\n', '\r'};
  RtWrite(out, raw, sizeof raw);
  std::string big(9000, 'b');  // more than one buffer
  for (size_t i = 0; i < big.size(); i += 101) big[i] = 'B';
  RtWrite(out, big.data(), big.size());
  RtCloseOut(out);
  EXPECT_EQ(out.fd, -1);

  std::string want = "120\r\nName\r\n\r\n-21474836480-1\r\n" + std::string("\x00\x1A\xFF\n\r", 5) + big;
  EXPECT_EQ(dir.Read("out.txt"), want);
}

TEST(RtOutFile, ReplacingCommitsAtomically) {
  TempDir dir;
  std::string path = dir.path + "/Tazvik.HiS";
  dir.Write("Tazvik.HiS", "old\r\n");
  RtOutFile out;
  RtCreateReplacing(out, path.c_str());
  std::string body;
  for (int i = 0; i < 15; i++) body += std::to_string(1000 - i) + "\r\nname " + std::to_string(i) + "\r\n\r\n";
  body += std::string(6000, 'c');  // flushes on the way too
  RtWrite(out, body.data(), body.size());

  // Until the commit the old file is what readers see; the new data sits
  // in one other file beside it.
  EXPECT_EQ(dir.Read("Tazvik.HiS"), "old\r\n");
  std::vector<std::string> during = DirEntries(dir.path);
  ASSERT_EQ(during.size(), 2u);
  std::string temp = during[0] == "Tazvik.HiS" ? during[1] : during[0];
  struct stat tempStat;
  ASSERT_EQ(stat((dir.path + "/" + temp).c_str(), &tempStat), 0);

  RtCommit(out);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), body);
  EXPECT_EQ(DirEntries(dir.path), std::vector<std::string>{"Tazvik.HiS"});
  // Renamed into place, not copied.
  struct stat finalStat;
  ASSERT_EQ(stat(path.c_str(), &finalStat), 0);
  EXPECT_EQ(finalStat.st_ino, tempStat.st_ino);

  // Replacing a file that did not exist creates it.
  std::string fresh = dir.path + "/new.txt";
  RtCreateReplacing(out, fresh.c_str());
  RtWriteText(out, "x");
  RtWriteLineEnd(out);
  RtCommit(out);
  EXPECT_EQ(dir.Read("new.txt"), "x\r\n");
  EXPECT_EQ(DirEntries(dir.path), (std::vector<std::string>{"Tazvik.HiS", "new.txt"}));
}

// A replacement that cannot be written in full: the old file stays byte
// for byte, no temporary file is left, and the program ends fatally with
// the system's error code.
TEST(RtOutFile, FailedReplacementKeepsTheOldFile) {
  for (size_t newSize : {size_t{3000}, size_t{20000}}) {  // fails in the commit's flush / in a write
    SCOPED_TRACE(newSize);
    TempDir dir;
    std::string old;
    for (int i = 0; i < 400; i++) old += std::to_string(i * 7) + "\r\nold name\r\n\r\n";
    dir.Write("Tazvik.HiS", old);
    std::string path = dir.path + "/Tazvik.HiS";
    std::string marker = dir.path + "/exit-ran";
    static std::string markerPath;
    markerPath = marker;
    std::string out;
    int code = RunInChild(
        [&] {
          RtAddExitProc([] {
            int fd = open(markerPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) close(fd);
          });
          signal(SIGXFSZ, SIG_IGN);
          rlimit limit{1000, 1000};
          setrlimit(RLIMIT_FSIZE, &limit);
          RtOutFile f;
          RtCreateReplacing(f, path.c_str());
          std::string data(newSize, 'n');
          RtWrite(f, data.data(), data.size());
          RtCommit(f);
          _exit(0);
        },
        out);
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(out, "Runtime error " + std::to_string(EFBIG) + "\r\n");
    EXPECT_EQ(dir.Read("Tazvik.HiS"), old);
    EXPECT_TRUE(dir.Exists("exit-ran"));
    unlink(marker.c_str());
    EXPECT_EQ(DirEntries(dir.path), std::vector<std::string>{"Tazvik.HiS"});
  }
}

TEST(RtOutFile, CreateFailureIsFatal) {
  TempDir dir;
  std::string bad = dir.path + "/no-such-dir/file";
  for (bool replacing : {false, true}) {
    std::string out;
    int code = RunInChild(
        [&] {
          RtOutFile f;
          if (replacing) {
            RtCreateReplacing(f, bad.c_str());
          } else {
            RtCreate(f, bad.c_str());
          }
          _exit(0);
        },
        out);
    EXPECT_EQ(code, ENOENT) << replacing;
    EXPECT_EQ(out, "Runtime error " + std::to_string(ENOENT) + "\r\n") << replacing;
  }
}
