// What the end-to-end tests share on the real binary.
#include "tests/support/e2e.h"

// Prepares and drives whole games for the end-to-end tests. A directory is filled with screens and
// levels, a launch plan ties the game to a terminal or a caller, and the step functions then send
// keys and wait for text in a fixed order: ToNamePrompt first, NameToTheEnd after it. Each step
// reports a failure as an assertion result, so the test can say which text was missing.
void MakeGameDir(const TempDir& dir, const std::vector<std::string>& levels) {
  for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) {
    dir.CopyFixture(std::string("e2e/") + screen, screen);
  }
  for (size_t i = 0; i < levels.size(); i++) {
    dir.CopyFixture("e2e/" + levels[i] + ".lvl", "Tazvik." + std::to_string(i + 1));
  }
}

LaunchPlan LocalGame(const std::string& dir, const OperatorTerminal& terminal, const std::vector<std::string>& env) {
  return LaunchPlan{.args = {"0"}, .dir = dir, .socket = false, .env = env, .beforeExec = terminal.AsOwnTerminal()};
}

LaunchPlan DoorWithView(const std::string& dir, const OperatorTerminal& op, const std::vector<std::string>& args) {
  return LaunchPlan{.args = args, .dir = dir, .beforeExec = op.AsStandardOutput()};
}

std::string TableOfOne(const std::string& score, const std::string& name) {
  std::string table = score + "\r\n" + name + "\r\n\r\n";
  // Fourteen empty entries of three lines each follow the real one, fifteen in all.
  for (int i = 0; i < 14; i++) table += "0\r\n\r\n\r\n";
  return table;
}

std::string HeadAt(int column, int row) {
  // A cell is two columns wide, so column 10, row 4 becomes ESC [4;19H.
  return Esc("[" + std::to_string(row) + ";" + std::to_string(2 * column - 1) + "H") + "{}";
}

static testing::AssertionResult Shown(DoorProcess& door, const std::string& pattern, int timeoutMs) {
  if (door.WaitFor(pattern, timeoutMs) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "never shown: \"" << pattern << "\"";
}

testing::AssertionResult ToNamePrompt(DoorProcess& door) {
  testing::AssertionResult r = Shown(door, "GAMEOVER", 10000);
  // Each step runs only if the one before succeeded, so r keeps the first failure.
  if (r) r = Shown(door, kPressAnyKey, 5000);
  if (!r) return r;
  door.Send(" ");
  return Shown(door, kNamePrompt, 5000);
}

testing::AssertionResult NameToTheEnd(DoorProcess& door, const std::string& typed) {
  door.Send(typed);
  testing::AssertionResult r = Shown(door, "FAME", 5000);
  if (!r) return r;
  door.Drain(200);
  door.Send(" ");
  int code = door.Wait(5000);
  if (code == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "exit code " << code << " after the hall of fame";
}
