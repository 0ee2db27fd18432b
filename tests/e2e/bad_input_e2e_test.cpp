// Strangers and hand-edited files: every byte at every prompt, floods of
// keys, broken or endless codes in screens, NUL bytes, missing line ends
// and huge lines in levels and the high-score file. The door keeps
// working and loses nothing.
#include <gtest/gtest.h>

#include "tests/support/e2e.h"
#include "text/text.h"


static std::string AllBytesExcept(const std::string& skip) {
  std::string bytes;
  for (int b = 0; b < 256; b++) {
    if (skip.find(static_cast<char>(b)) == std::string::npos) bytes += static_cast<char>(b);
  }
  return bytes;
}

// Every byte that does not answer the quit prompt (accented letters fold:
// 0x98 is a Y, 0xA4 and 0xA5 are an N).
static std::string NoAnswers() {
  std::string bytes;
  for (int b = 0; b < 256; b++) {
    uint8_t up = UpCaseChar(static_cast<uint8_t>(b));
    if (up != 'Y' && up != 'N') bytes += static_cast<char>(b);
  }
  return bytes;
}

// The name the line editor makes of a key stream (0 starts an extended
// key and takes the next byte with it; BS deletes; 32..255 are typed).
static std::string EditedName(const std::string& keys, size_t max) {
  std::string name;
  for (size_t i = 0; i < keys.size(); i++) {
    uint8_t c = static_cast<uint8_t>(keys[i]);
    if (c == 0) {
      i++;
    } else if (c == 8) {
      if (!name.empty()) name.pop_back();
    } else if (c >= 32 && name.size() < max) {
      name += static_cast<char>(c);
    }
  }
  return name;
}

TEST(BadInput, EveryByteAtEveryPrompt) {
  TempDir dir;
  MakeGameDir(dir, {"crash"});
  DoorProcess door(dir.path, {"%H"});
  // Opening screen: any byte ends it, even NUL.
  ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
  door.Send(std::string(1, '\0'));
  ASSERT_NE(door.WaitFor("{}", 5000), std::string::npos);
  // Quit prompt: everything but Y and N is ignored, then N plays on.
  door.Send("\x1b");
  ASSERT_NE(door.WaitFor("(Y/N) ?", 5000), std::string::npos);
  door.Send(NoAnswers());
  door.Drain(300);
  door.Send("n");
  // Play: right, eat two, reverse into the body, then the game-over key.
  door.Send("6..4.");
  ASSERT_NE(door.WaitFor("GAMEOVER", 15000), std::string::npos);
  door.Send("\xff");
  ASSERT_NE(door.WaitFor(kNamePrompt, 5000), std::string::npos);
  const std::string typed = AllBytesExcept("\r\x1b");
  door.Send(typed + "\r");
  ASSERT_NE(door.WaitFor("FAME", 10000), std::string::npos);
  door.Send(std::string(1, '\x1b'));
  EXPECT_EQ(door.Wait(5000), 0);
  std::string name = EditedName(typed, 30);
  EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, 4 + name.size() + 2), "10\r\n" + name + "\r\n");
}

TEST(BadInput, FloodOfKeysDuringPlayIsTakenInTurn) {
  TempDir dir;
  MakeGameDir(dir, {"corridor"});
  DoorProcess door(dir.path, {"%H"});
  door.Send(" ");
  ASSERT_NE(door.WaitFor("{}", 5000), std::string::npos);
  // Far more than the queue holds: the rest waits in the connection.
  door.Send(std::string(20000, 'q'));
  door.Drain(500);
  door.Send("\x1bY");  // behind the flood: the door must still get to it
  door.HangUp();
  EXPECT_EQ(door.Wait(10000), 1) << "the caller hung up after the flood";
}

TEST(BadInput, BrokenAndEndlessCodesInScreensDoNotStopTheGame) {
  TempDir dir;
  MakeGameDir(dir, {"one_food"});
  // An escape sequence that never ends, an AVATAR command cut short, a
  // repeat code without its count, and 300 KB of parameters.
  dir.Write("Tazvik.Ope", "OPENING\x1b[12;\x16\x09\x19" + std::string(300000, '7') + "\x1b[?25");
  DoorProcess door(dir.path, {"%H"});
  ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
  ASSERT_NE(door.WaitFor("\x1b[?25", 10000), std::string::npos);
  door.Send(" 6. \x1bY");
  ASSERT_NE(door.WaitFor("Well done !", 10000), std::string::npos);
  EXPECT_EQ(door.Wait(10000), 0);
}

TEST(BadInput, NulBytesMissingLineEndsAndHugeLinesInFiles) {
  TempDir dir;
  MakeGameDir(dir, {"one_food"});
  // Level: NUL bytes become walls, a 1 MB line is cut to its first 40.
  std::string level = std::string(40, '#') + "\r\n" + std::string("# .\0\0", 5) + std::string(1 << 20, ' ') +
                      "\r\n" + std::string(40, '#');
  dir.Write("Tazvik.1", level);
  // High scores: NUL bytes, a 1 MB name, and no line end at all at the end.
  std::string scores = "900\r\n" + std::string(1 << 20, 'N') + "\r\n" + std::string("comment\0x", 9) + "\r\n800\r\nshort";
  dir.Write("Tazvik.HiS", scores);
  DoorProcess door(dir.path, {"%H"});
  door.Send(" 6. ");
  ASSERT_NE(door.WaitFor("Well done !", 10000), std::string::npos);
  door.Send("\x1bY");
  EXPECT_EQ(door.Wait(10000), 0);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), scores) << "a quit never touches the table";
}
