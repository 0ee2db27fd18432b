// Paths put together and taken apart.
#include <gtest/gtest.h>

#include "sys/path.h"

TEST(Path, JoinKeepsOneSlashAndLeavesWholeNamesAlone) {
  const struct {
    const char* dir;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/bbs/door", "Tazvik.HiS", "/bbs/door/Tazvik.HiS"},
      {"/bbs/door/", "Tazvik.HiS", "/bbs/door/Tazvik.HiS"},
      {"/", "door32.sys", "/door32.sys"},
      {"outb", "00010001.flo", "outb/00010001.flo"},
      {".", "Tazvik.1", "Tazvik.1"},  // a relative name stays relative
      {"", "Tazvik.1", "Tazvik.1"},
      {"/bbs/door", "/var/spool/ftn", "/var/spool/ftn"},  // absolute: as it is
      {"/bbs/door", "", ""},  // nothing named
      {"/bbs/door", "state/keys.ini", "/bbs/door/state/keys.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(RtPathJoin(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
}

TEST(Path, DirectoryAndLastName) {
  const struct {
    const char* path;
    const char* dir;
    const char* base;
  } cases[] = {
      {"/bbs/door/league.ini", "/bbs/door", "league.ini"},
      {"league.ini", ".", "league.ini"},
      {"/league.ini", "/", "league.ini"},
      {"outb/00010001.pnt/00000001.bsy", "outb/00010001.pnt", "00000001.bsy"},
      {"/bbs/door/", "/bbs/door", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RtDirOf(c.path), c.dir) << c.path;
    EXPECT_EQ(RtBaseName(c.path), c.base) << c.path;
  }
}
