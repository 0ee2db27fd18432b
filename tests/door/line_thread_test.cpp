// A telnet line with both threads at work: the reader answers a client's
// stream of option requests while the game writes text full of 255s. The
// caller must get every answer whole and every data byte once, in order.
// The door keeps its reader for the rest of the process: a child each.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "door/door.h"
#include "door/input.h"
#include "sys/exit.h"
#include "tests/support/harness.h"

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "halt_on_error=1"; }
#endif

static void Require(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "child check failed: %s\n", what);
  fflush(stderr);
  _exit(60);
}

constexpr int kRequests = 300;
constexpr int kWrites = 2000;
static const std::string kText = "ab\xff" "cd";

// What the caller received, taken apart by the telnet rules: data bytes,
// and the commands as "WILL 1" and the like.
struct Received {
  std::string data;
  std::vector<std::string> commands;
  bool whole = true;
};

static Received TakeApart(const std::string& s) {
  static const char* const kVerbs[] = {"WILL", "WONT", "DO", "DONT"};
  Received r;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (b != 0xFF) {
      r.data += s[i++];
      continue;
    }
    if (i + 1 >= s.size()) {
      r.whole = false;
      break;
    }
    uint8_t c = static_cast<uint8_t>(s[i + 1]);
    if (c == 0xFF) {
      r.data += s[i];
      i += 2;
    } else if (c >= 251 && c <= 254 && i + 2 < s.size()) {
      r.commands.push_back(std::string(kVerbs[c - 251]) + " " + std::to_string(static_cast<uint8_t>(s[i + 2])));
      i += 3;
    } else {
      r.whole = false;
      break;
    }
  }
  return r;
}

static void RepliesBetweenWrites(const std::string& dir) {
  alarm(30);
  int fds[2];
  Require(socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0, "socketpair");
  Require(chdir(dir.c_str()) == 0, "chdir");
  int caller = fds[1];
  DoorLine line;
  line.telnet = true;
  DoorOpen(static_cast<uint16_t>(fds[0]), line);

  std::string stream;
  std::thread reading([&] {
    char buf[8192];
    for (;;) {
      ssize_t n = read(caller, buf, sizeof buf);
      if (n <= 0) return;
      stream.append(buf, static_cast<size_t>(n));
    }
  });
  std::thread asking([&] {
    // The client offers window size and asks for binary, again and again.
    const std::string request("\xff\xfb\x1f\xff\xfd\x00", 6);
    for (int i = 0; i < kRequests; i++) Require(write(caller, request.data(), 6) == 6, "request");
    Require(write(caller, "k", 1) == 1, "key");
  });
  for (int i = 0; i < kWrites; i++) DoorWrite(Text(kText.c_str()));
  asking.join();
  // The key comes after every request, so every answer has gone out.
  Require(DoorReadKey() == 'k', "requests are no keys");
  Require(DoorKeysWaiting() == 0, "nothing else queued");
  shutdown(fds[0], SHUT_WR);
  reading.join();

  Received r = TakeApart(stream);
  Require(r.whole, "every command whole");
  std::string expect;
  for (int i = 0; i < kWrites; i++) expect += kText;
  Require(r.data == expect, "every data byte once, in order");
  Require(r.commands.size() == 2 + 2 * kRequests, "two requests, then one answer each");
  Require(r.commands[0] == "WILL 1" && r.commands[1] == "WILL 3", "character mode asked for first");
  for (size_t i = 2; i < r.commands.size(); i += 2) {
    Require(r.commands[i] == "DONT 31" && r.commands[i + 1] == "WONT 0", "refused");
  }
  RtExit(0);
}

TEST(LineThread, TelnetRepliesAndGameOutputShareTheLine) {
  ResetAll();
  TempDir dir;
  EXPECT_EXIT(RepliesBetweenWrites(dir.path), ::testing::ExitedWithCode(0), "");
  ResetAll();
}
