// One socketpair that catches what a writer under test sends: the tests'
// wire to the door and the console, and the mirror benchmark's streams.
// Plain POSIX, no test framework, so the benchmarks link it too. Nothing
// here ends the process but a socketpair that cannot be made (abort).
#pragma once
#include <string>
#include <vector>

enum CaptureKind {
  kCaptureBytes,   // a stream: writes run together
  kCaptureWrites,  // SOCK_SEQPACKET: every write a record of its own, an empty one too
};

struct Capture {
  int door = -1;    // the end handed to the code under test
  int caller = -1;  // the far end, non-blocking, read by Take()
  // bufferBytes: the send buffer of `door` and the receive buffer of
  // `caller`, room for everything written before the test reads.
  explicit Capture(CaptureKind kind = kCaptureBytes, int bufferBytes = 1 << 20);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  // Every byte that has arrived since the last Take().
  std::string Take();
  // Every record that has arrived, one string each (kCaptureWrites).
  std::vector<std::string> TakeWrites();
};
