// A connection whose every write is stamped by the kernel with the time
// it was sent, so a step's time is the door's own and not the moment a
// reader happened to look: a SOCK_SEQPACKET pair keeps each write a record
// of its own, and SO_TIMESTAMPNS stamps it in the writer's send call. The
// door sees a socket as it would from a BBS; keys written to it are one
// byte per record, as the door reads them.
#pragma once
#include <cstddef>
#include <cstdint>

struct StampedPair {
  int ours = -1;    // non-blocking, stamped reads
  int theirs = -1;  // handed to the door, then closed here
};
// Ends the process when the pair cannot be made or stamped.
StampedPair OpenStampedPair();

// Wall-clock nanoseconds (the clock of the stamps).
int64_t NowRealNs();

struct StampedRecord {
  int64_t sentNs = 0;
  const uint8_t* bytes = nullptr;
  size_t len = 0;
};
// Reads what is waiting, up to a batch; the records stay valid until the
// next call. Returns their count, 0 when none waits, -1 once the other end
// is gone.
int ReadStamped(int fd, const StampedRecord** records);
