// The line editor fed any keys. The first byte is the maximum length (0:
// 30, the name entry's), the second the length of the starting text taken
// from the bytes after it (made printable); the rest are the keys, queued
// with a CR after them. Local mode: the echo goes to the mirror only. A
// short key time-out that aborts means a queue that runs dry
// (an extended key's 0 eating the CR) ends in an abort instead of a wait.
//
// Checked: the result is what a plain model of the editor gives, at most
// the maximum length, without control bytes; ESC gives back the starting
// text; the keys after the one that ended the editor stay queued.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "door/door.h"
#include "door/input.h"
#include "door/line.h"
#include "door/mirror.h"
#include "text/codes.h"
#include "fuzz/fuzz_support.h"

// The editor over a queue of keys, as a model.
struct ModelQueue {
  const uint8_t* keys;
  int count;
  int next;
  bool aborted;
};

static uint8_t ModelKey(ModelQueue& q) {
  if (q.aborted) return kEsc;
  if (q.next >= q.count) {
    q.aborted = true;
    return kEsc;
  }
  return q.keys[q.next++];
}

// The result, in `shown` what the echo left on the line, in `last` the
// code that ended the editing.
static Text ModelReadLine(const Text& start, int max, ModelQueue& q, Text& shown, int& last) {
  Text text(start);
  int c;
  do {
    c = ModelKey(q);
    if (c == 0) c = ModelKey(q) * 256;
    if (c >= 32 && c <= 255) {
      if (text.len < max) text.Append(static_cast<uint8_t>(c));
    } else if (c == 8 && text.len > 0) {
      text.len--;
    }
  } while (c != kEsc && c != kCr && !q.aborted);
  shown = text;
  last = c;
  if (c == kEsc) text = start;
  return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int max = data[0] == 0 ? 30 : data[0];
  size_t at = 2;
  int startLength = data[1] % (max + 1);
  if (static_cast<size_t>(startLength) > size - at) startLength = static_cast<int>(size - at);
  Text start;
  for (int i = 0; i < startLength; i++) {
    uint8_t c = data[at + i];
    start.Append(c < 32 ? static_cast<uint8_t>(c + 32) : c);
  }
  at += static_cast<size_t>(startLength);

  // The keys, at most a full queue with the CR.
  Text keys(data + at, static_cast<int>(size - at < kDoorQueueSize - 1 ? size - at : kDoorQueueSize - 1));
  keys.Append(kCr);

  ConsoleResetForTest();
  MirrorReset();
  DoorResetForTest();
  DoorConnect(0);
  DoorSetKeyTimeout(1, true);
  DoorStuffKeys(keys);
  FUZZ_CHECK(DoorKeysWaiting() == keys.len);

  Text text(start);
  DoorReadLine(text, static_cast<int16_t>(max));

  ModelQueue q{keys.ch, keys.len, 0, false};
  Text shown;
  int last = 0;
  Text expected = ModelReadLine(start, max, q, shown, last);
  FUZZ_CHECK(text == expected);
  if (last == kEsc) FUZZ_CHECK(text == start);
  FUZZ_CHECK(text.len <= max);
  for (int i = 0; i < text.len; i++) FUZZ_CHECK(text.ch[i] >= 32);
  FUZZ_CHECK(DoorAborted() == q.aborted);
  FUZZ_CHECK(DoorKeysWaiting() == q.count - q.next);
  // The echo is plain text and BS-blank-BS: no code is ever left open.
  FUZZ_CHECK(!MirrorMidCode());
  FUZZ_CHECK(ConsoleWhereX() >= 1 && ConsoleWhereX() <= kConsoleColumns);
  FUZZ_CHECK(ConsoleWhereY() >= 1 && ConsoleWhereY() <= kConsoleRows);
  // On one row (the line never reached column 80) the screen shows the
  // edited line, blanks after it, and the cursor right behind it.
  if (max < kConsoleColumns) {
    FUZZ_CHECK(ConsoleWhereY() == 1 && ConsoleWhereX() == shown.len + 1);
    for (int c = 1; c <= kConsoleColumns; c++) {
      uint8_t cell = ConsoleCellAt(c, 1).ch;
      FUZZ_CHECK(cell == (c <= shown.len ? shown.ch[c - 1] : ' '));
    }
  }
  return 0;
}
