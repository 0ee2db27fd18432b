// Stamped records read in batches: one system call for every record that
// waited, however long the reader slept.
#include "bench/stamped.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

StampedPair OpenStampedPair() {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
    perror("socketpair");
    exit(1);
  }
  int on = 1;
  if (setsockopt(sv[0], SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) {
    perror("SO_TIMESTAMPNS");
    exit(1);
  }
  fcntl(sv[0], F_SETFL, O_NONBLOCK);
  return {sv[0], sv[1]};
}

int64_t NowRealNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A whole screen is one write, so a record may be large.
constexpr int kBatch = 32;
constexpr size_t kRecordBytes = 65536;

int ReadStamped(int fd, const StampedRecord** records) {
  static uint8_t data[kBatch][kRecordBytes];
  static char control[kBatch][CMSG_SPACE(sizeof(timespec))];
  static StampedRecord out[kBatch];
  mmsghdr msgs[kBatch];
  iovec iov[kBatch];
  memset(msgs, 0, sizeof msgs);
  for (int i = 0; i < kBatch; i++) {
    iov[i] = {data[i], kRecordBytes};
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
    msgs[i].msg_hdr.msg_control = control[i];
    msgs[i].msg_hdr.msg_controllen = sizeof control[i];
  }
  int n = recvmmsg(fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
  int kept = 0;
  for (int i = 0; i < n; i++) {
    // An empty record is an empty write or the other end's shutdown.
    if (msgs[i].msg_len == 0) continue;
    StampedRecord& r = out[kept++];
    r.bytes = data[i];
    r.len = msgs[i].msg_len;
    r.sentNs = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msgs[i].msg_hdr); c != nullptr; c = CMSG_NXTHDR(&msgs[i].msg_hdr, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMPNS) {
        timespec t{};
        memcpy(&t, CMSG_DATA(c), sizeof t);
        r.sentNs = static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
      }
    }
  }
  *records = out;
  if (kept == 0) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0) return -1;
  }
  return kept;
}
