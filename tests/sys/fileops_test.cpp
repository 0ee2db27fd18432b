// Files and directories shared with other programs: a new one takes the
// umask, so a mailer in the same group can change and remove it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "sys/fileops.h"
#include "sys/outfile.h"
#include "tests/support/harness.h"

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
    RtExclusiveResult made = RtCreateExclusive((dir.path + "/00010001.bsy").c_str(), "1\n", 2);
    bool appended = RtAppend((dir.path + "/00010001.flo").c_str(), "^/x\n", 4);
    bool dirs = RtMakeDirectories((dir.path + "/outb/00010001.pnt").c_str(), 0777);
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
