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
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/support/e2e.h"

static const char* const kTelnetClient = "/usr/bin/inetutils-telnet";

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

// A caller's telnet client connected to the door: the client in a
// terminal of 80x25 as a caller runs it, the door on the connection it
// made, as the given arguments (after the handle 1) describe the line.
struct Call {
  OperatorTerminal client;  // what the caller types and sees
  std::unique_ptr<DoorProcess> telnet, door;
};

static testing::AssertionResult Connect(Call& call, const TempDir& dir, const std::vector<std::string>& options) {
  if (access(kTelnetClient, X_OK) != 0) {
    return testing::AssertionFailure() << "the inetutils telnet client is missing (scripts/deps.sh installs it)";
  }
  int port = 0;
  int listener = Listen(port);
  if (listener < 0) return testing::AssertionFailure() << "no port to listen on";
  call.telnet = std::make_unique<DoorProcess>(LaunchPlan{.binary = kTelnetClient,
                                                         .args = {"127.0.0.1", std::to_string(port)},
                                                         .socket = false,
                                                         .env = {"TERM=xterm"},
                                                         .beforeExec = call.client.AsOwnTerminal()});
  int connection = AcceptWithin(listener, 10000);
  close(listener);
  if (connection < 0) return testing::AssertionFailure() << "the client never connected";
  std::vector<std::string> args{"1"};
  args.insert(args.end(), options.begin(), options.end());
  call.door = std::make_unique<DoorProcess>(
      LaunchPlan{.args = args, .dir = dir.path, .connection = connection, .beforeExec = SocketAsStandardStreams});
  close(connection);
  return testing::AssertionSuccess();
}

static size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

struct ClientCase {
  const char* what;
  std::vector<std::string> options;  // the door's, after the handle 1
  std::string steer;                 // the terminal's keys from the level to the crash
  std::string typed;                 // at the name prompt
  std::string echo;                  // what the prompt shows of it
  std::string stored;                // the start of Tazvik.HiS
  std::string trace;
};

// A whole game down to a stored name. The client sends Enter as CR NUL (or
// CR LF): one key for the door. The door's echo only: a client still
// echoing locally shows each letter twice. The three options at once, in
// another order: the terminal's arrow keys steer through the client, and a
// name typed in UTF-8 is stored in code page 437 while the terminal shows
// it in UTF-8.
TEST(TelnetClient, WholeGameInCharacterModeDownToAStoredName) {
  const ClientCase cases[] = {
      {"telnet", {"--telnet"}, "6..4", "Ann\r", "Ann", "10\r\nAnn\r\n\r", "<32>6..4<32>Ann<13><32>"},
      {"arrows and UTF-8", {"--vt-keys", "--utf8", "--telnet"}, "\x1b[C..\x1bOD", "Zo\xc3\xab\r", "Zo\xc3\xab",
       "10\r\nZo\x89\r\n\r", "<32><0>M..<0>K<32>Zo\x89<13><32>"},
  };
  for (const ClientCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MakeGameDir(dir, {"crash"});
    Call call;
    ASSERT_TRUE(Connect(call, dir, c.options));
    OperatorTerminal& client = call.client;
    ASSERT_NE(client.WaitFor("OPENING", 10000), std::string::npos);
    // One key, no Enter: only a client in character mode sends it at once.
    client.Type(" ");
    ASSERT_NE(client.WaitFor("{}", 5000), std::string::npos) << "the client stayed in line mode";
    client.Type(c.steer);
    ASSERT_NE(client.WaitFor("GAMEOVER", 10000), std::string::npos);
    size_t at = client.WaitFor(kPressAnyKey, 5000);
    ASSERT_NE(at, std::string::npos);
    client.Type(" ");
    size_t prompt = client.WaitFor(kNamePrompt, 5000, at);
    ASSERT_NE(prompt, std::string::npos);
    client.Type(c.typed);
    size_t fame = client.WaitFor("FAME", 5000, prompt);
    ASSERT_NE(fame, std::string::npos);
    std::string shown = client.seen.substr(prompt, fame - prompt);
    EXPECT_EQ(Count(shown, c.echo), 1u) << shown;
    client.Type(" ");
    EXPECT_EQ(call.door->Wait(10000), 0);
    EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, c.stored.size()), c.stored);
    EXPECT_EQ(dir.Read("Kestrap.Tra"), c.trace);
  }
}
