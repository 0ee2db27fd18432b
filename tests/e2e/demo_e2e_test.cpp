// The real binary's demonstration on the real clock: DEMO takes the
// opening key from the caller, then steers by the recording at the real
// pace; a caller who hangs up mid-level ends it with exit code 1 once the
// keys already queued are used up; left alone, the shipped recording
// plays to its crash and the door ends by itself. (The recording is also
// played in process, on the manual clock, by content_test.)
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/harness.h"

namespace {

const std::string kContent = TAZVIK_CONTENT;

TEST(Demonstration, PlaysTheRecordingUntilTheCallerHangsUp) {
  TempDir dir;
  for (const char* name : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam", "Tazvik.Rec", "Tazvik.1"}) {
    dir.CopyFixture(kContent + "/" + name, name);
  }
  DoorProcess door(dir.path, {"%H", "DEMO"});
  // The opening screen goes out byte for byte, then waits for a real key.
  const std::string screen = ReadFile(kContent + "/Tazvik.Ope");
  size_t opening = door.WaitFor(screen, 5000);
  ASSERT_NE(opening, std::string::npos);
  door.Send(" ");
  // The snake moves: a head drawn, then another one a step later.
  size_t first = door.WaitFor("{}", 10000, opening + screen.size());
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(door.WaitFor("{}", 10000, first + 2), std::string::npos);
  door.HangUp();
  EXPECT_EQ(door.Wait(5000), 1);
  // The door took the opening key, then the recorded keys in order.
  std::string rec = ReadFile(kContent + "/Tazvik.Rec");
  std::string trace = dir.Read("Kestrap.Tra");
  ASSERT_EQ(trace.substr(0, 4), "<32>");
  EXPECT_EQ(trace.substr(4), rec.substr(0, trace.size() - 4));
  EXPECT_FALSE(dir.Exists("Tazvik.HiS"));
}

// The shipped files as a sysop installs them: the demonstration, once
// the opening key is in, ends with the recording's crash and exit code 0,
// long before the two-minute wait for a key would end it.
TEST(Demonstration, ShippedRecordingPlaysToItsEnd) {
  TempDir dir;
  for (const auto& entry : std::filesystem::directory_iterator(kContent)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Tazvik.", 0) == 0) dir.CopyFixture(entry.path().string(), name);
  }
  DoorProcess door(dir.path, {"%H", "DEMO"});
  ASSERT_NE(door.WaitFor(ReadFile(kContent + "/Tazvik.Ope"), 5000), std::string::npos);
  door.Send(" ");
  EXPECT_EQ(door.Wait(100000, [&] { door.Drain(10); }), 0);
  std::string rec = ReadFile(kContent + "/Tazvik.Rec");
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>" + rec.substr(0, rec.size() - 2));
  EXPECT_NE(dir.Read("Tazvik.Log").find("end: demonstration, exit code 0"), std::string::npos) << dir.Read("Tazvik.Log");
  EXPECT_FALSE(dir.Exists("Tazvik.HiS"));
}

}  // namespace
