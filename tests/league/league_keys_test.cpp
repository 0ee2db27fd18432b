// Loading a secret key file: each way it can fail has its own reason, so
// that a key another user made is never reported as missing (which would
// send the sysop to keygen, and keygen never overwrites a key).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "league/keys.h"
#include "tests/support/harness.h"

namespace {

// LeagueKeyLoad's reason as an unprivileged user sees it: root reads any
// file, so as root it is asked in a child that has dropped to nobody.
std::string ReasonAsUser(const std::string& path) {
  LeagueKeyPair pair;
  std::string why;
  if (geteuid() != 0) {
    EXPECT_FALSE(LeagueKeyLoad(path, pair, why));
    return why;
  }
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    bool loaded = LeagueKeyLoad(path, pair, why);
    if (write(fds[1], why.data(), why.size()) < 0) _exit(3);
    _exit(loaded ? 1 : 0);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return out;
}

struct LoadCase {
  const char* what;
  const char* content;  // nullptr: no file; "/": a directory
  unsigned mode;
  const char* reason;   // what the reason says after the path
};

}  // namespace

TEST(LeagueKeys, EachFaultOfAKeyFileHasItsOwnReason) {
  ASSERT_TRUE(LeagueKeysStart());
  const std::string key = "# a key\n" + std::string(64, 'a') + "\n";
  const LoadCase cases[] = {
      {"missing", nullptr, 0, ": missing (make it with: tazvik-league keygen)"},
      {"another user's", key.c_str(), 0600,
       ": cannot be read: Permission denied (it must belong to the user that runs tazvik-league)"},
      {"a directory", "/", 0755, ": not a tazvik-league secret key file"},
      {"not a key", "# a key\nnot hex\n", 0644, ": not a tazvik-league secret key file"},
      {"readable", key.c_str(), 0644, ""},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    const std::string path = dir.path + "/league.key";
    if (c.content && std::string(c.content) == "/") {
      ASSERT_EQ(mkdir(path.c_str(), c.mode), 0);
    } else if (c.content) {
      dir.Write("league.key", c.content);
      // Not root: the file is another user's when this user may not read it.
      ASSERT_EQ(chmod(path.c_str(), geteuid() != 0 && c.mode == 0600 ? 0 : c.mode), 0);
    }
    if (*c.reason == 0) {
      LeagueKeyPair pair;
      std::string why;
      EXPECT_TRUE(LeagueKeyLoad(path, pair, why)) << why;
      continue;
    }
    EXPECT_EQ(ReasonAsUser(path), path + c.reason);
  }
}
