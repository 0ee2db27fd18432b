// The sysop's guide's recipes for the door as a telnet service of its own,
// run as written: the inetd line, telnet.sh and the socat line are read
// from docs/sysop.md and the wrapper run.sh from the README, with only the
// paths, the port (on 127.0.0.1) and the BBS's user swapped for the
// test's. A caller with the real telnet client reaches the opening screen
// twice, and the door's files belong to that user, not to root. Root only:
// the test makes the user and runs the servers that switch to it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

const char* const kTelnetClient = "/usr/bin/inetutils-telnet";
const char* const kInetd = "/usr/sbin/inetutils-inetd";
const char* const kTelnetd = "/usr/sbin/telnetd";
const char* const kSocat = "/usr/bin/socat";
const std::string kDocUser = "bbs";         // the docs' name for it
const std::string kSource = TAZVIK_SOURCE_DIR;

// The lines of a document's section, from its heading to the next heading.
std::vector<std::string> Section(const std::string& doc, const std::string& heading) {
  std::vector<std::string> lines;
  std::istringstream in(doc);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0) {
      if (inside) break;
      inside = line == heading;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The code block (lines indented by four) of the lines that begins with
// `start`, its lines without the indent; "" when there is none.
std::string Block(const std::vector<std::string>& lines, const std::string& start) {
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].rfind("    " + start, 0) != 0) continue;
    std::string block;
    for (size_t j = i; j < lines.size() && lines[j].rfind("    ", 0) == 0; j++) block += lines[j].substr(4) + "\n";
    return block;
  }
  return "";
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The docs' paths for either install, put to the test's door directory
// and its copy of the door (beside it, where the BBS's user may run it
// wherever the build is).
std::string Localised(std::string text, const std::string& doorDir) {
  for (const char* dir : {"/opt/bbs/share/tazvik", "/var/games/tazvik"}) ReplaceAll(text, dir, doorDir);
  for (const char* bin : {"/opt/bbs/bin/tazvik", "/usr/games/tazvik"}) ReplaceAll(text, bin, doorDir + ".bin");
  return text;
}

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  close(fd);
  return ntohs(address.sin_port);
}

// True once something listens on 127.0.0.1:port (read from the kernel's
// table, so no connection starts a door), waiting at most timeoutMs.
bool ListeningWithin(int port, int timeoutMs) {
  char local[32];
  snprintf(local, sizeof local, "0100007F:%04X", port);
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, address, remote, state;
      fields >> slot >> address >> remote >> state;
      if (address == local && state == "0A") return true;
    }
    usleep(20000);
  }
  return false;
}

// Waits for the log's n-th end line; the log as it is then.
std::string LogWithEnds(const std::string& log, size_t n, int timeoutMs) {
  std::string text;
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    text = std::filesystem::exists(log) ? ReadFile(log) : "";
    size_t ends = 0;
    for (size_t at = text.find(" end: "); at != std::string::npos; at = text.find(" end: ", at + 1)) ends++;
    if (ends >= n) break;
    usleep(20000);
  }
  return text;
}

class Recipes : public testing::Test {
 protected:
  // The BBS's user, made for this run alone (another build's tests may
  // run at the same time).
  const std::string bbsUser = "tazvik-recipe-" + std::to_string(getpid());

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "making the BBS's user and switching to it needs root";
    for (const char* program : {kTelnetClient, kInetd, kTelnetd, kSocat}) {
      ASSERT_EQ(access(program, X_OK), 0) << program << " is missing (scripts/deps.sh installs it)";
    }
    std::string out;
    ASSERT_EQ(RunShell("useradd --system --no-create-home --shell /usr/sbin/nologin " + bbsUser, out), 0) << out;
    made = true;
    const passwd* user = getpwnam(bbsUser.c_str());
    ASSERT_NE(user, nullptr);
    uid = user->pw_uid;
    gid = user->pw_gid;
    // The door directory as the guides set it up: the shipped files, the
    // wrapper, all given to the BBS's user.
    chmod(base.path.c_str(), 0755);
    doorDir = base.path + "/tazvik";
    ASSERT_EQ(mkdir(doorDir.c_str(), 0755), 0);
    std::filesystem::copy_file(TAZVIK_BINARY, doorDir + ".bin");
    for (const auto& entry : std::filesystem::directory_iterator(TAZVIK_CONTENT)) {
      if (entry.path().filename().string().rfind("Tazvik.", 0) == 0) {
        std::filesystem::copy_file(entry.path(), doorDir + "/" + entry.path().filename().string());
      }
    }
    const std::string wrapper = Block(Section(ReadFile(kSource + "/README.md"), "## Installing"), "#!/bin/sh");
    ASSERT_NE(wrapper.find("exec "), std::string::npos) << "the README's run.sh:\n" << wrapper;
    Install("run.sh", Localised(wrapper, doorDir));
    sysop = ReadFile(kSource + "/docs/sysop.md");
  }

  void TearDown() override {
    std::string out;
    if (made) RunShell("userdel " + bbsUser, out);
  }

  void Install(const std::string& name, const std::string& text) {
    std::ofstream(doorDir + "/" + name) << text;
    chmod((doorDir + "/" + name).c_str(), 0755);
  }

  // What the guides ask of the sysop before the first call.
  void GiveToTheUser() {
    std::string out;
    ASSERT_EQ(RunShell("chown -R " + bbsUser + ": " + Quote(doorDir), out), 0) << out;
  }

  // Two callers one after the other: each sees the opening screen and
  // hangs up; the door's files belong to the BBS's user.
  void TwoCalls(int port) {
    for (size_t call = 1; call <= 2; call++) {
      SCOPED_TRACE("call " + std::to_string(call));
      OperatorTerminal client;
      DoorProcess telnet(LaunchPlan{.binary = kTelnetClient,
                                    .args = {"127.0.0.1", std::to_string(port)},
                                    .socket = false,
                                    .env = {"TERM=xterm"},
                                    .beforeExec = client.AsOwnTerminal()});
      ASSERT_NE(client.WaitFor("Press any key to start", 15000), std::string::npos) << client.seen;
      // With --utf8 the screens' blocks arrive as UTF-8.
      EXPECT_NE(client.seen.find("\u2550"), std::string::npos);
      kill(telnet.pid, SIGKILL);
      telnet.Wait(5000);
      std::string log = LogWithEnds(doorDir + "/Tazvik.Log", call, 10000);
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(2 * call)) << log;
      EXPECT_EQ(log.find("fatal error"), std::string::npos) << log;
    }
    for (const char* name : {"Kestrap.Tra", "Tazvik.Log"}) {
      struct stat st {};
      ASSERT_EQ(stat((doorDir + "/" + name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_uid, uid) << name;
      EXPECT_EQ(st.st_gid, gid) << name;
    }
  }

  TempDir base;
  std::string doorDir, sysop;
  bool made = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

TEST_F(Recipes, InetdWithTelnetdRunsTheDoorAsTheBbsUser) {
  const std::vector<std::string> section = Section(sysop, "### inetd with telnetd");
  std::string line = Block(section, "telnet ");
  const std::string script = Block(section, "#!/bin/sh");
  ASSERT_FALSE(line.empty()) << "no inetd.conf line in the guide";
  ASSERT_FALSE(script.empty()) << "no telnet.sh in the guide";
  // service, socket type, protocol, wait, user, server, its arguments
  std::istringstream fields(line);
  std::string service, type, protocol, wait, user;
  fields >> service >> type >> protocol >> wait >> user;
  ASSERT_EQ(user, kDocUser) << "the line runs telnetd and the door as " << user << ":\n" << line;
  const int port = FreePort();
  ASSERT_GT(port, 0);
  line.replace(0, service.size(), "127.0.0.1:" + std::to_string(port));
  ReplaceAll(line, " " + kDocUser + " ", " " + bbsUser + " ");
  Install("telnet.sh", Localised(script, doorDir));
  const std::string conf = base.path + "/inetd.conf";
  std::ofstream(conf) << Localised(line, doorDir);
  GiveToTheUser();
  DoorProcess inetd(LaunchPlan{.binary = kInetd,
                               .args = {"-d", "--pidfile=" + base.path + "/inetd.pid", conf},
                               .socket = false});
  ASSERT_TRUE(ListeningWithin(port, 10000)) << inetd.Stdout();
  TwoCalls(port);
  // A door once run as root leaves its trace to root: the next caller is
  // told in a plain line that the door cannot run, before telnetd hangs up.
  ASSERT_EQ(chown((doorDir + "/Kestrap.Tra").c_str(), 0, 0), 0);
  OperatorTerminal client;
  DoorProcess telnet(LaunchPlan{.binary = kTelnetClient,
                                .args = {"127.0.0.1", std::to_string(port)},
                                .socket = false,
                                .env = {"TERM=xterm"},
                                .beforeExec = client.AsOwnTerminal()});
  EXPECT_NE(client.WaitFor("Tazvik cannot run: error 13 on this BBS. Please tell the sysop.\r\n", 15000),
            std::string::npos)
      << client.seen;
  EXPECT_NE(LogWithEnds(doorDir + "/Tazvik.Log", 3, 10000).find("fatal error 13 (cannot create Kestrap.Tra"),
            std::string::npos);
}

TEST_F(Recipes, SocatRunsTheDoorAsTheBbsUser) {
  std::string line = Block(Section(sysop, "### socat, xinetd or systemd"), "socat ");
  ASSERT_FALSE(line.empty()) << "no socat line in the guide";
  while (!line.empty() && line.back() == '\n') line.pop_back();
  ASSERT_NE(line.find("su=" + kDocUser), std::string::npos) << "the door would run as socat's user:\n" << line;
  ASSERT_NE(line.find("TCP-LISTEN:2323,"), std::string::npos) << line;
  const int port = FreePort();
  ASSERT_GT(port, 0);
  ReplaceAll(line, "TCP-LISTEN:2323,", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,");
  ReplaceAll(line, "su=" + kDocUser, "su=" + bbsUser);
  line = Localised(line, doorDir);
  GiveToTheUser();
  // The line as a shell reads it: socat in place of the shell, so its pid
  // is the one stopped.
  DoorProcess socat(LaunchPlan{.binary = "/bin/sh", .args = {"-c", "exec " + line}, .socket = false});
  ASSERT_TRUE(ListeningWithin(port, 10000)) << socat.Stdout();
  TwoCalls(port);
}

}  // namespace
