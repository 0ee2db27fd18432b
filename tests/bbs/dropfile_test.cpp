// Drop files as BBSes write them: both kinds, both line ends, every file
// name spelling, the directory form, and each field that makes one unusable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bbs/dropfile.h"
#include "tests/support/harness.h"

// Lines joined with the line end; the last one ends too.
static std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

// DOOR32.SYS with the given comm type, handle, alias, minutes, emulation and node.
static std::vector<std::string> Door32(const std::string& comm, const std::string& handle, const std::string& alias,
                                       const std::string& minutes, const std::string& emu, const std::string& node) {
  return {comm, handle, "38400", "Test BBS 1.0", "12", "Wanda Real", alias, "50", minutes, emu, node};
}

// DOOR.SYS of 31 lines, or 52 with an alias on line 36.
static std::vector<std::string> DoorSys(const std::string& port, const std::string& node, const std::string& seconds,
                                        const std::string& minutes, const std::string& graphics,
                                        const std::string* alias = nullptr) {
  std::vector<std::string> l(alias ? 52 : 31, "0");
  l[0] = port;
  l[3] = node;
  l[9] = "Dora Full Name";
  l[17] = seconds;
  l[18] = minutes;
  l[19] = graphics;
  if (alias) l[35] = *alias;
  return l;
}

struct DropCase {
  const char* what;
  std::string fileName;  // written in the directory
  std::string content;
  std::string given;     // the -D argument, relative to the directory ("" = the directory)
  bool handleGiven;
  // Expected on success:
  DropKind kind;
  bool local;
  int handle;  // DropHandle
  const char* name;
  int seconds;
  DropEmulation emulation;
  int node;
  // Expected error line on failure ("%P" = the directory), or "".
  std::string error;
};

static void Check(const DropCase& c) {
  TempDir dir;
  if (!c.fileName.empty()) dir.Write(c.fileName, c.content);
  std::string path = c.given.empty() ? dir.path : dir.path + "/" + c.given;
  DropInfo info;
  char error[kDropErrorSize];
  bool ok = DropRead(path.c_str(), c.handleGiven, info, error);
  if (!c.error.empty()) {
    std::string expected = c.error;
    size_t at = expected.find("%P");
    if (at != std::string::npos) expected.replace(at, 2, dir.path);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(std::string(error), expected) << c.what;
    return;
  }
  ASSERT_TRUE(ok) << c.what << ": " << error;
  EXPECT_EQ(std::string(info.path), dir.path + "/" + c.fileName) << c.what;
  EXPECT_EQ(info.kind, c.kind) << c.what;
  EXPECT_EQ(info.local, c.local) << c.what;
  if (!c.handleGiven) {
    EXPECT_EQ(DropHandle(info), c.handle) << c.what;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.name.ch), info.name.len), c.name) << c.what;
  // The BBS's name is DOOR32.SYS's line 4; a DOOR.SYS has none.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.bbs.ch), info.bbs.len),
            c.kind == kDropDoor32 ? "Test BBS 1.0" : "")
      << c.what;
  EXPECT_EQ(info.secondsLeft, c.seconds) << c.what;
  EXPECT_EQ(info.emulation, c.emulation) << c.what;
  EXPECT_EQ(info.node, c.node) << c.what;
}

TEST(DropFile, FieldsOfBothKinds) {
  const std::string alias = "  Dee  ";
  std::string unended = Lines(Door32("2", "7", "Wanda", "45", "1", "3"), "\n");
  unended.pop_back();
  const std::string longName(40, 'n');
  const DropCase cases[] = {
      {"DOOR32 LF, socket", "door32.sys", Lines(Door32("2", "7", "Wanda", "45", "1", "3"), "\n"), "door32.sys",
       false, kDropDoor32, false, 7, "Wanda", 2700, kDropAnsi, 3, ""},
      {"DOOR32 CR LF, AVATAR, empty alias takes the real name", "DOOR32.SYS",
       Lines(Door32("1", "9", "", "10", "2", "1"), "\r\n"), "DOOR32.SYS", false, kDropDoor32, false, 9,
       "Wanda Real", 600, kDropAvatar, 1, ""},
      {"DOOR32 local, plain ASCII, handle line ignored", "door32.sys",
       Lines(Door32("0", "-1", "Wanda", "1440", "0", "2"), "\n"), "door32.sys", false, kDropDoor32, true, 0,
       "Wanda", 86400, kDropAscii, 2, ""},
      {"DOOR32 wrong handle, command line gives one", "door32.sys",
       Lines(Door32("2", "-1", "Wanda", "546", "1", "1"), "\n"), "door32.sys", true, kDropDoor32, false, 0,
       "Wanda", 546 * 60, kDropAnsi, 1, ""},
      {"DOOR32 RIP and Max Graphics are ANSI", "door32.sys", Lines(Door32("2", "5", "W", "30", "4", "1"), "\n"),
       "door32.sys", false, kDropDoor32, false, 5, "W", 1800, kDropAnsi, 1, ""},
      {"DOOR32 more than a day is no limit", "door32.sys", Lines(Door32("2", "5", "W", "1441", "3", "1"), "\n"),
       "door32.sys", false, kDropDoor32, false, 5, "W", 0, kDropAnsi, 1, ""},
      {"DOOR32 zero is no limit", "door32.sys", Lines(Door32("2", "5", "W", "0", "1", "1"), "\n"), "door32.sys",
       false, kDropDoor32, false, 5, "W", 0, kDropAnsi, 1, ""},
      {"DOOR32 negative is no limit, name cut to 30", "door32.sys",
       Lines(Door32("2", "5", longName, "-5", "1", "1"), "\n"), "door32.sys", false, kDropDoor32, false, 5,
       "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 0, kDropAnsi, 1, ""},
      {"DOOR.SYS 31 lines LF, serial port", "door.sys", Lines(DoorSys("COM1:", "4", "1234", "20", "GR"), "\n"),
       "door.sys", false, kDropDoorSys, false, 1, "Dora Full Name", 1234, kDropAnsi, 4, ""},
      {"DOOR.SYS 52 lines CR LF, alias, local, no graphics", "DOOR.SYS",
       Lines(DoorSys("COM0:", "2", "600", "10", "NG", &alias), "\r\n"), "DOOR.SYS", false, kDropDoorSys, true, 0,
       "Dee", 600, kDropAscii, 2, ""},
      {"DOOR.SYS minutes when seconds are absent, 7-bit", "door.sys",
       Lines(DoorSys("COM2:", "1", "", "15", "7E"), "\n"), "door.sys", false, kDropDoorSys, false, 1,
       "Dora Full Name", 900, kDropAscii, 1, ""},
      {"DOOR.SYS more than a day is no limit", "door.sys", Lines(DoorSys("COM1:", "1", "90000", "1500", "gr"), "\n"),
       "door.sys", false, kDropDoorSys, false, 1, "Dora Full Name", 0, kDropAnsi, 1, ""},
      {"told apart by content: DOOR.SYS in a file named door32.sys", "door32.sys",
       Lines(DoorSys("COM1:", "6", "60", "1", "GR"), "\r\n"), "door32.sys", false, kDropDoorSys, false, 1,
       "Dora Full Name", 60, kDropAnsi, 6, ""},
      {"no line end on the last line", "door32.sys",
       unended, "door32.sys", false, kDropDoor32, false, 7, "Wanda", 2700, kDropAnsi, 3, ""},
      {"DOOR32 after a UTF-8 byte-order mark", "door32.sys",
       "\xef\xbb\xbf" + Lines(Door32("2", "7", "Wanda", "45", "1", "3"), "\r\n"), "door32.sys", false, kDropDoor32,
       false, 7, "Wanda", 2700, kDropAnsi, 3, ""},
      {"DOOR.SYS after a UTF-8 byte-order mark", "DOOR.SYS",
       "\xef\xbb\xbf" + Lines(DoorSys("COM1:", "4", "1234", "20", "GR"), "\n"), "DOOR.SYS", false, kDropDoorSys,
       false, 1, "Dora Full Name", 1234, kDropAnsi, 4, ""},
  };
  for (const DropCase& c : cases) Check(c);
}

TEST(DropFile, DirectoryFindsEachSpelling) {
  const std::string door32 = Lines(Door32("2", "7", "Wanda", "45", "1", "3"), "\n");
  const std::string doorSys = Lines(DoorSys("COM1:", "4", "1234", "20", "GR"), "\r\n");
  const DropCase alone[] = {
      {"door32.sys", "door32.sys", door32, "", false, kDropDoor32, false, 7, "Wanda", 2700, kDropAnsi, 3, ""},
      {"DOOR32.SYS", "DOOR32.SYS", door32, "", false, kDropDoor32, false, 7, "Wanda", 2700, kDropAnsi, 3, ""},
      {"door.sys", "door.sys", doorSys, "", false, kDropDoorSys, false, 1, "Dora Full Name", 1234, kDropAnsi, 4, ""},
      {"DOOR.SYS", "DOOR.SYS", doorSys, "", false, kDropDoorSys, false, 1, "Dora Full Name", 1234, kDropAnsi, 4, ""},
  };
  for (const DropCase& c : alone) Check(c);
  // The order: door32.sys before DOOR32.SYS before door.sys before DOOR.SYS.
  TempDir dir;
  dir.Write("DOOR.SYS", doorSys);
  dir.Write("door.sys", doorSys);
  dir.Write("DOOR32.SYS", Lines(Door32("2", "8", "Upper", "45", "1", "3"), "\n"));
  DropInfo info;
  char error[kDropErrorSize];
  ASSERT_TRUE(DropRead((dir.path + "/").c_str(), false, info, error)) << error;
  EXPECT_EQ(std::string(info.path), dir.path + "/DOOR32.SYS");
  dir.Write("door32.sys", door32);
  ASSERT_TRUE(DropRead(dir.path.c_str(), false, info, error)) << error;
  EXPECT_EQ(std::string(info.path), dir.path + "/door32.sys");
  EXPECT_EQ(DropHandle(info), 7);
}

TEST(DropFile, UnusableFilesGiveOneLine) {
  std::vector<std::string> ten = Door32("2", "7", "W", "45", "1", "3");
  ten.pop_back();
  std::vector<std::string> nineteen = DoorSys("COM1:", "4", "1234", "20", "GR");
  nineteen.resize(19);
  const std::string P = "Drop file %P/door32.sys";
  const std::string S = "Drop file %P/door.sys";
  struct Bad {
    const char* what;
    std::string fileName, content, given;
    bool handleGiven;
    std::string error;
  };
  const Bad files[] = {
      {"missing", "", "", "door32.sys", true, P + ": cannot be read"},
      {"below a file", "door32.sys", Lines(Door32("2", "7", "W", "45", "1", "3"), "\r\n"), "door32.sys/door32.sys",
       true, P + "/door32.sys: cannot be read"},
      {"empty directory", "", "", "", true,
       "Drop file %P: no door32.sys, DOOR32.SYS, door.sys or DOOR.SYS in this directory"},
      {"empty file", "door32.sys", "", "door32.sys", true, P + ": 0 lines, a DOOR32.SYS has 11"},
      {"DOOR32 too short", "door32.sys", Lines(ten, "\n"), "door32.sys", true, P + ": 10 lines, a DOOR32.SYS has 11"},
      {"DOOR.SYS too short", "door.sys", Lines(nineteen, "\n"), "door.sys", true,
       S + ": 19 lines, a DOOR.SYS has at least 20"},
  };
  for (const Bad& c : files) {
    Check({c.what, c.fileName, c.content, c.given, c.handleGiven, kDropDoor32, false, 0, "", 0, kDropAnsi, 0,
           c.error});
  }

  // One line of an otherwise good file replaced.
  struct BadLine {
    const char* what;
    bool doorSys;  // else DOOR32.SYS
    int line;      // 1-based
    std::string value;
    bool handleGiven;
    std::string error;
  };
  const BadLine lines[] = {
      {"comm type no number", false, 1, "telnet", true, P + " line 1: \"telnet\" is not a number"},
      {"comm type 3", false, 1, "3", true, P + " line 1: comm type 3 is not 0, 1 or 2"},
      {"comm type -1", false, 1, "-1", true, P + " line 1: comm type -1 is not 0, 1 or 2"},
      {"handle -1 and none given", false, 2, "-1", false,
       P + " line 2: handle -1 is no connection (give the handle on the command line)"},
      {"handle beyond 16 bits", false, 2, "70000", false,
       P + " line 2: handle 70000 is no connection (give the handle on the command line)"},
      {"handle no number", false, 2, "sock", false, P + " line 2: \"sock\" is not a number"},
      {"time left with a unit", false, 9, "45m", true, P + " line 9: \"45m\" is not a number"},
      {"emulation empty", false, 10, "", true, P + " line 10: \"\" is not a number"},
      {"node no number", false, 11, "n1", true, P + " line 11: \"n1\" is not a number"},
      {"a terminal code in a field is not sent to the sysop's screen", false, 11, "1\x1b[2J", true,
       P + " line 11: \"1?[2J\" is not a number"},
      {"DOOR.SYS node", true, 4, "x", true, S + " line 4: \"x\" is not a number"},
      {"DOOR.SYS seconds", true, 18, "12s", true, S + " line 18: \"12s\" is not a number"},
  };
  for (const BadLine& c : lines) {
    std::vector<std::string> l =
        c.doorSys ? DoorSys("COM1:", "1", "60", "1", "GR") : Door32("2", "7", "Wanda", "45", "1", "3");
    l[static_cast<size_t>(c.line - 1)] = c.value;
    const char* name = c.doorSys ? "door.sys" : "door32.sys";
    Check({c.what, name, Lines(l, c.doorSys ? "\n" : "\r\n"), name, c.handleGiven, kDropDoor32, false, 0, "", 0,
           kDropAnsi, 0, c.error});
  }
  // Two lines at once: an unused handle on a local line, and minutes read
  // where the seconds are left out.
  Check({"handle 0 and none given", "door32.sys", Lines(Door32("1", "0", "Wanda", "45", "1", "3"), "\r\n"),
         "door32.sys", false, kDropDoor32, false, 0, "", 0, kDropAnsi, 0,
         P + " line 2: handle 0 is no connection (give the handle on the command line)"});
  Check({"DOOR.SYS minutes when seconds absent", "door.sys", Lines(DoorSys("COM1:", "1", "", "lots", "GR"), "\n"),
         "door.sys", true, kDropDoor32, false, 0, "", 0, kDropAnsi, 0, S + " line 19: \"lots\" is not a number"});
}

TEST(DropFile, UnreadableFileGivesOneLine) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  dir.Write("door32.sys", Lines(Door32("2", "7", "W", "45", "1", "3"), "\n"));
  std::string path = dir.path + "/door32.sys";
  chmod(path.c_str(), 0);
  DropInfo info;
  char error[kDropErrorSize];
  EXPECT_FALSE(DropRead(dir.path.c_str(), true, info, error));
  EXPECT_EQ(std::string(error), "Drop file " + path + ": cannot be read");
}
