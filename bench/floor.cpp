// The floor a step of the door stands on: a bare sleep loop that writes
// what a step of the door writes, and nothing else. Its head runs along
// row 2 from wall to wall, drawn as the door draws it (the cursor to the
// new head, the head, the cursor to the tail, two blanks), each piece a
// send of its own, so the reader tells its steps as it tells the door's.
//   tazvik-bench-floor FD PACE_MS
// Ends when the other end is gone (or on a signal).
#include <errno.h>
#include <sys/socket.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool Send(int fd, const char* bytes, size_t count) {
  for (;;) {
    ssize_t n = send(fd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return true;
    // A reader that fell behind: the step's bytes are dropped, as the
    // floor must not wait where the door would.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    if (errno != EINTR) return false;
  }
}

static size_t Goto(char* out, int row, int column) {
  return static_cast<size_t>(snprintf(out, 16, "\x1b[%d;%dH", row, 2 * column - 1));
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s FD PACE_MS\n", argv[0]);
    return 2;
  }
  int fd = atoi(argv[1]);
  int pace = atoi(argv[2]);
  timespec sleep{pace / 1000, static_cast<long>(pace % 1000) * 1000000L};
  int column = 2;
  int heading = 1;
  char code[16];
  for (;;) {
    timespec left = sleep;
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
    int tail = column;
    if (column + heading < 2 || column + heading > 39) heading = -heading;
    column += heading;
    bool ok = Send(fd, code, Goto(code, 2, column)) && Send(fd, "{}", 2) && Send(fd, code, Goto(code, 2, tail)) &&
              Send(fd, "  ", 2);
    if (!ok) return 0;
  }
}
