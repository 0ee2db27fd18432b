// The lock between processes that share a directory.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sys/lock.h"
#include "tests/support/harness.h"

// ---------------------------------------------------------------- locking

// Whether /proc/locks shows pid blocked on a lock ("-> FLOCK ... pid"),
// looked at until it does (bounded, for a child that never gets there).
static bool WaitsForALock(pid_t pid) {
  const std::string mark = " " + std::to_string(pid) + " ";
  for (int i = 0; i < 2000; i++) {
    std::string locks = ReadFile("/proc/locks");
    for (size_t at = locks.find("->"); at != std::string::npos; at = locks.find("->", at + 2)) {
      size_t end = locks.find('\n', at);
      if (locks.substr(at, end - at).find(mark) != std::string::npos) return true;
    }
    usleep(5 * 1000);
  }
  return false;
}

TEST(RtLock, SecondProcessWaitsForTheFirst) {
  TempDir dir;
  std::string lockName = dir.path + "/Tazvik.Lck";
  std::string marker = dir.path + "/child-has-lock";
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  fflush(nullptr);
  // The child starts before the lock is taken, so it shares nothing of it.
  pid_t pid = fork();
  if (pid == 0) {
    close(go[1]);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(3);
    RtFileLock l = RtLock(lockName.c_str());
    int fd = open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
    close(fd);
    RtUnlock(l);
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  close(go[0]);
  RtFileLock lock = RtLock(lockName.c_str());
  ASSERT_GE(lock.fd, 0);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  // The kernel lists the child as a waiter behind our lock: it has reached
  // RtLock and stopped there, not merely not got there yet.
  ASSERT_TRUE(WaitsForALock(pid));
  EXPECT_FALSE(dir.Exists("child-has-lock"));
  RtUnlock(lock);
  int status = -1;
  for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; i++) usleep(10 * 1000);
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(dir.Exists("child-has-lock"));
}

// Two processes each add 1 to a counter file many times with a slow
// read-modify-write; under the lock no increment is lost.
TEST(RtLock, ContendingProcessesSerialise) {
  TempDir dir;
  std::string lockName = dir.path + "/Tazvik.Lck";
  std::string counter = dir.path + "/counter";
  dir.Write("counter", "0");
  const int kRounds = 40;
  auto work = [&] {
    for (int i = 0; i < kRounds; i++) {
      RtFileLock l = RtLock(lockName.c_str());
      char buf[32] = {};
      int fd = open(counter.c_str(), O_RDONLY);
      ssize_t got = read(fd, buf, sizeof buf - 1);
      close(fd);
      int value = got > 0 ? atoi(buf) : -1000;
      usleep(1000);
      std::string next = std::to_string(value + 1);
      fd = open(counter.c_str(), O_WRONLY | O_TRUNC);
      ssize_t put = write(fd, next.data(), next.size());
      (void)put;
      close(fd);
      RtUnlock(l);
    }
  };
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    work();
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  work();
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dir.Read("counter"), std::to_string(2 * kRounds));
}
