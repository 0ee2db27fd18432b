// A caller with the real telnet client (inetutils) in a terminal, against
// the door started as a single-door server starts it: the accepted TCP
// socket on descriptors 0, 1 and 2, handle 1, --telnet. Nothing here
// speaks telnet: the client has to find character mode by itself from
// what the door asks for, and a whole game down to a stored name works.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/support/harness.h"

static const char* const kTelnetClient = "/usr/bin/inetutils-telnet";

// The client in a pseudo-terminal of 80x25, as a caller runs it.
struct TelnetClient {
  int pid = -1;
  int terminal = -1;  // the pty master: what the caller types and sees
  std::string screen;

  explicit TelnetClient(int port) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
      setenv("TERM", "xterm", 1);
      std::string portText = std::to_string(port);
      execl(kTelnetClient, "telnet", "127.0.0.1", portText.c_str(), static_cast<char*>(nullptr));
      _exit(97);
    }
    fcntl(terminal, F_SETFL, O_NONBLOCK);
  }
  ~TelnetClient() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (terminal >= 0) close(terminal);
  }
  void Type(const std::string& keys) const {
    ssize_t n = write(terminal, keys.data(), keys.size());
    ASSERT_EQ(n, static_cast<ssize_t>(keys.size()));
  }
  // Reads the terminal until `pattern` shows after `from`.
  size_t WaitFor(const std::string& pattern, int timeoutMs, size_t from = 0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t at = screen.find(pattern, from);
      if (at != std::string::npos) return at;
      if (std::chrono::steady_clock::now() >= end) return std::string::npos;
      pollfd p{terminal, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        ssize_t n = read(terminal, buf, sizeof buf);
        if (n > 0) screen.append(buf, static_cast<size_t>(n));
        if (n == 0 || (n < 0 && errno == EIO)) return std::string::npos;  // the client ended
      }
    }
  }
};

// A listening socket on 127.0.0.1 and a free port.
static int Listen(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

static int AcceptWithin(int listener, int timeoutMs) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return -1;
  return accept(listener, nullptr, nullptr);
}

// What xinetd, socat's EXEC or a systemd socket unit leave the door: the
// connection as standard input, output and error.
static void SocketAsStandardStreams() {
  dup2(3, 0);
  dup2(3, 1);
  dup2(3, 2);
  close(3);
}

static void MakeGameDir(const TempDir& dir) {
  for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) {
    dir.CopyFixture(std::string("e2e/") + screen, screen);
  }
  dir.CopyFixture("e2e/crash.lvl", "Tazvik.1");
}

TEST(TelnetClient, WholeGameInCharacterModeDownToAStoredName) {
  ASSERT_EQ(access(kTelnetClient, X_OK), 0) << "the inetutils telnet client is missing (scripts/deps.sh installs it)";
  TempDir dir;
  MakeGameDir(dir);
  int port = 0;
  int listener = Listen(port);
  ASSERT_GE(listener, 0);
  TelnetClient client(port);
  int connection = AcceptWithin(listener, 10000);
  close(listener);
  ASSERT_GE(connection, 0) << "the client never connected";
  DoorProcess door(dir.path, {"1", "--telnet"}, "", SocketAsStandardStreams, connection);
  close(connection);

  ASSERT_NE(client.WaitFor("OPENING", 10000), std::string::npos);
  // One key, no Enter: only a client in character mode sends it at once.
  client.Type(" ");
  ASSERT_NE(client.WaitFor("{}", 5000), std::string::npos) << "the client stayed in line mode";
  client.Type("6..4");
  ASSERT_NE(client.WaitFor("GAMEOVER", 10000), std::string::npos);
  size_t at = client.WaitFor("Press any key...", 5000);
  ASSERT_NE(at, std::string::npos);
  client.Type(" ");
  size_t prompt = client.WaitFor("Please enter your name : ", 5000, at);
  ASSERT_NE(prompt, std::string::npos);
  // The client sends Enter as CR NUL (or CR LF): one key for the door.
  client.Type("Ann\r");
  size_t fame = client.WaitFor("FAME", 5000, prompt);
  ASSERT_NE(fame, std::string::npos);
  // The door's echo only: a client still echoing locally shows each
  // letter twice.
  std::string typed = client.screen.substr(prompt, fame - prompt);
  EXPECT_EQ(std::count(typed.begin(), typed.end(), 'A'), 1) << typed;
  client.Type(" ");
  EXPECT_EQ(door.Wait(10000), 0);
  std::string table = dir.Read("Tazvik.HiS");
  EXPECT_EQ(table.substr(0, 10), "10\r\nAnn\r\n\r");
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4<32>Ann<13><32>");
}

// The three options at once, in another order: the terminal's arrow keys
// steer through the client, and a name typed in UTF-8 is stored in code
// page 437 while the terminal shows it in UTF-8.
TEST(TelnetClient, ArrowsAndUtf8ThroughTheClient) {
  ASSERT_EQ(access(kTelnetClient, X_OK), 0) << "the inetutils telnet client is missing (scripts/deps.sh installs it)";
  TempDir dir;
  MakeGameDir(dir);
  int port = 0;
  int listener = Listen(port);
  ASSERT_GE(listener, 0);
  TelnetClient client(port);
  int connection = AcceptWithin(listener, 10000);
  close(listener);
  ASSERT_GE(connection, 0) << "the client never connected";
  DoorProcess door(dir.path, {"1", "--vt-keys", "--utf8", "--telnet"}, "", SocketAsStandardStreams, connection);
  close(connection);

  ASSERT_NE(client.WaitFor("OPENING", 10000), std::string::npos);
  client.Type(" ");
  ASSERT_NE(client.WaitFor("{}", 5000), std::string::npos);
  client.Type("\x1b[C..\x1bOD");
  size_t at = client.WaitFor("Press any key...", 10000);
  ASSERT_NE(at, std::string::npos);
  client.Type(" ");
  size_t prompt = client.WaitFor("Please enter your name : ", 5000, at);
  ASSERT_NE(prompt, std::string::npos);
  client.Type("Zo\xc3\xab\r");
  ASSERT_NE(client.WaitFor("FAME", 5000, prompt), std::string::npos);
  EXPECT_NE(client.screen.find("Zo\xc3\xab", prompt), std::string::npos) << "the echo in UTF-8";
  client.Type(" ");
  EXPECT_EQ(door.Wait(10000), 0);
  EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, 10), "10\r\nZo\x89\r\n\r");
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><0>M..<0>K<32>Zo\x89<13><32>");
}
