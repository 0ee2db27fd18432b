// One socketpair that catches what a writer under test sends.
#include "tests/support/capture.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

// Makes a connected pair of local sockets, one end for the code under test, the other read back
// without blocking, so both takes return at once with what has arrived.
Capture::Capture(CaptureKind kind, int bufferBytes) {
  int fds[2];
  if (socketpair(AF_UNIX, kind == kCaptureWrites ? SOCK_SEQPACKET : SOCK_STREAM, 0, fds) != 0) abort();
  door = fds[0];
  caller = fds[1];
  fcntl(caller, F_SETFL, O_NONBLOCK);
  setsockopt(door, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
  setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
}

Capture::~Capture() {
  close(door);
  close(caller);
}

std::string Capture::Take() {
  std::string out;
  char buf[65536];
  for (ssize_t n; (n = read(caller, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

std::vector<std::string> Capture::TakeWrites() {
  std::vector<std::string> writes;
  char buf[65536];
  // A length of 0 is an empty record and is kept; the loop ends on an error such as EAGAIN, so
  // door must stay open meanwhile.
  for (ssize_t n; (n = recv(caller, buf, sizeof buf, 0)) >= 0;) writes.emplace_back(buf, static_cast<size_t>(n));
  return writes;
}
