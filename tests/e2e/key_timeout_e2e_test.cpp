// The built-in key time-out on the real binary, with no test setting in
// the way: a caller who types nothing for two minutes frees the node, and
// not a moment sooner (a slow reader must not be thrown out).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/harness.h"

TEST(KeyTimeout, BuiltInLimitIsTwoMinutes) {
  TempDir dir;
  for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) {
    dir.CopyFixture(std::string("e2e/") + screen, screen);
  }
  dir.CopyFixture("e2e/one_food.lvl", "Tazvik.1");
  DoorProcess door(dir.path, {"%H"});
  ASSERT_NE(door.WaitFor("OPENING", 10000), std::string::npos);

  // Still waiting for the first key well after the first minute and a half.
  std::this_thread::sleep_for(std::chrono::seconds(110));
  int status = 0;
  ASSERT_EQ(waitpid(door.pid, &status, WNOHANG), 0) << "the door ended before two minutes";

  EXPECT_EQ(door.Wait(20000), 1);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "");
  EXPECT_FALSE(dir.Exists("Tazvik.HiS"));
}
