// Process plumbing for the benchmarks.
#include "bench/driver.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void SleepMs(int ms) {
  timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

// ------------------------------------------------------------ files

std::string MakeTempDir() {
  char path[] = "/tmp/tazvik-bench-XXXXXX";
  if (mkdtemp(path) == nullptr) {
    perror("mkdtemp");
    exit(1);
  }
  return path;
}

static int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void RemoveTree(const std::string& dir) { nftw(dir.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) {
    perror(path.c_str());
    exit(1);
  }
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

static std::string Rows(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += r + "\r\n";
  return out;
}

static std::vector<std::string> WalledField() {
  std::vector<std::string> rows(24, "#" + std::string(38, ' ') + "#");
  rows[0] = rows[23] = std::string(40, '#');
  return rows;
}

std::string FieldLevel(bool food) {
  std::vector<std::string> rows = WalledField();
  if (food) {
    rows[22][38] = '.';  // (39, 23), walled in from the left and above
    rows[22][37] = '#';
    rows[21][38] = '#';
  }
  return Rows(rows);
}

std::string CrashLevel() {
  std::vector<std::string> rows = WalledField();
  rows[1][2] = '.';  // (3, 2)
  rows[22][38] = '.';
  rows[22][37] = '#';
  rows[21][38] = '#';
  return Rows(rows);
}

void WriteRunDir(const std::string& dir, int empty, const std::string& playLevel) {
  for (int n = 1; n <= empty; n++) WriteFile(dir + "/Tazvik." + std::to_string(n), FieldLevel(false));
  WriteFile(dir + "/Tazvik." + std::to_string(empty + 1), playLevel);
  WriteFile(dir + "/Tazvik.Ope", "\x1b[2J\x1b[0;33;44;1m Tazvik \x1b[0;37;40m press a key");
  WriteFile(dir + "/Tazvik.GOv", "\x1b[2J Game over");
  WriteFile(dir + "/Tazvik.Wow", "\x1b[2J Hall of fame!");
  WriteFile(dir + "/Tazvik.Fam", "\x1b[2J Hall of fame");
}

// ------------------------------------------------------------ processes

std::string TazvikBinary() {
  const char* chosen = getenv("TAZVIK_BENCH_BINARY");
  return chosen != nullptr && *chosen != 0 ? chosen : TAZVIK_BINARY;
}

Spawned Spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
              bool withSocket, int stdoutFd, int stdinFd, const std::vector<std::string>& env) {
  Spawned s = Launch({.binary = binary,
                      .args = args,
                      .dir = dir,
                      .socket = withSocket,
                      .stdinFd = stdinFd,
                      .stdoutFd = stdoutFd,
                      .env = env});
  if (s.pid < 0) {
    perror("starting the door");
    exit(1);
  }
  return s;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; i++) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    SleepMs(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

static std::string ReadSmall(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

ProcCpu CpuOf(pid_t pid) {
  ProcCpu cpu;
  std::string stat = ReadSmall("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close != std::string::npos) {
    // Fields after the name: state is field 3; utime and stime are 14, 15.
    const char* p = stat.c_str() + close + 2;
    unsigned long long utime = 0, stime = 0;
    int field = 3;
    while (*p && field < 14) {
      if (*p++ == ' ') field++;
    }
    if (sscanf(p, "%llu %llu", &utime, &stime) == 2) {
      cpu.ticksNs = static_cast<int64_t>((utime + stime) * (1000000000ULL / sysconf(_SC_CLK_TCK)));
    }
  }
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(tasks.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string s = ReadSmall(tasks + "/" + e->d_name + "/schedstat");
      char* rest = nullptr;
      cpu.runNs += strtoll(s.c_str(), &rest, 10);
      cpu.waitNs += strtoll(rest, nullptr, 10);
    }
    closedir(d);
  }
  return cpu;
}

static int64_t FieldKiB(const std::string& text, const char* name) {
  size_t at = text.find(name);
  if (at == std::string::npos) return 0;
  return strtoll(text.c_str() + at + strlen(name), nullptr, 10);
}

int64_t RssKiB(pid_t pid) { return FieldKiB(ReadSmall("/proc/" + std::to_string(pid) + "/status"), "VmRSS:"); }

int64_t PssKiB(pid_t pid) {
  return FieldKiB(ReadSmall("/proc/" + std::to_string(pid) + "/smaps_rollup"), "Pss:");
}

// ------------------------------------------------------------ streams

StreamEvent StreamFeed(StreamWatch& w, uint8_t b) {
  StreamEvent event = kEventNone;
  if (!w.pattern.empty()) {
    // The patterns used start with a byte found nowhere else in them, so a
    // mismatch can only restart at this byte.
    if (b == static_cast<uint8_t>(w.pattern[w.match])) {
      if (++w.match == w.pattern.size()) {
        w.match = 0;
        event = kEventPattern;
      }
    } else {
      w.match = b == static_cast<uint8_t>(w.pattern[0]) ? 1 : 0;
    }
  }
  // ESC [ row ; col H, a colour code perhaps, then { }
  if (b == 0x1B) {
    w.state = w.state == 4 ? 6 : 1;
    return event;
  }
  switch (w.state) {
    case 1:
      w.state = b == '[' ? 2 : 0;
      w.row = 0;
      w.col = 0;
      break;
    case 2:
      if (b >= '0' && b <= '9') {
        w.row = w.row * 10 + (b - '0');
      } else {
        w.state = b == ';' ? 3 : 0;
      }
      break;
    case 3:
      if (b >= '0' && b <= '9') {
        w.col = w.col * 10 + (b - '0');
      } else {
        w.state = b == 'H' ? 4 : 0;
      }
      break;
    case 4:
      w.state = b == '{' ? 5 : 0;
      break;
    case 5:
      w.state = 0;
      if (b == '}') return kEventHead;
      break;
    case 6:  // ESC after the position: a colour code may come between
      w.state = b == '[' ? 7 : 0;
      break;
    case 7:
      if (b == 'm') {
        w.state = 4;
      } else if (!((b >= '0' && b <= '9') || b == ';')) {
        w.state = 0;
      }
      break;
    default:
      break;
  }
  return event;
}

// ------------------------------------------------------------ figures

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t i = static_cast<size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(i, values.size() - 1)];
}

void Row(const std::string& figure, const std::string& value, const std::string& target, bool met) {
  printf("ROW\t%s\t%s\t%s\t%s\n", figure.c_str(), value.c_str(), target.c_str(), met ? "met" : "MISSED");
  fflush(stdout);
}

void RowInfo(const std::string& figure, const std::string& value) {
  printf("ROW\t%s\t%s\t-\t-\n", figure.c_str(), value.c_str());
  fflush(stdout);
}

std::string Fmt(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}
