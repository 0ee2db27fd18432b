// The caller's line over any bytes. The first byte picks the options
// (telnet, UTF-8, VT keys) and the second how the rest is cut into reads.
//
// Checked: cutting the bytes into reads never changes the keys; a key is
// handed out as one code, or as 0 and a nonzero scan code and then only
// with VT keys; everything the filter sends back is telnet commands, and
// only on a telnet line; the caller's compression marker (a subnegotiation
// the door never agreed to) ahead of the bytes changes neither the keys
// nor the replies. The encoder: on telnet every 255 it sends is
// doubled; on a UTF-8 line the text read back through a UTF-8 filter is
// the text that was sent (less the second byte of each two-byte Enter, and
// less the control bytes sent as their glyphs: typing ♥ is no Ctrl-C).
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/wire.h"
#include "fuzz/fuzz_support.h"

struct Caught {
  DoorLine line;
  std::string keys;
  std::string replies;
};

static void CatchKeys(void* context, const uint8_t* keys, int count) {
  Caught& c = *static_cast<Caught*>(context);
  FUZZ_CHECK(count == 1 || count == 2);
  if (count == 2) {
    FUZZ_CHECK(c.line.vtKeys);
    FUZZ_CHECK(keys[0] == 0 && keys[1] != 0);
  } else {
    FUZZ_CHECK(!(c.line.vtKeys && keys[0] == 0));  // a lone 0 would pair with the next key
  }
  c.keys.append(reinterpret_cast<const char*>(keys), static_cast<size_t>(count));
}

static void CatchReply(void* context, const uint8_t* bytes, size_t count) {
  Caught& c = *static_cast<Caught*>(context);
  FUZZ_CHECK(c.line.telnet);
  FUZZ_CHECK(count >= 2 && bytes[0] == 0xFF);
  c.replies.append(reinterpret_cast<const char*>(bytes), count);
}

// All bytes through a fresh filter, in reads of the given sizes (0: all at
// once); the lone-ESC wait ends only at the end.
static Caught Filter(const DoorLine& line, const uint8_t* data, size_t size, uint8_t cut) {
  Caught c;
  c.line = line;
  DoorKeyFilter f;
  DoorFilterStart(f, line, CatchKeys, CatchReply, &c);
  size_t step = cut == 0 ? size : 1 + cut % 7;
  for (size_t at = 0; at < size; at += step) {
    size_t n = size - at < step ? size - at : step;
    DoorFilterBytes(f, data + at, n);
  }
  if (DoorFilterWaiting(f)) DoorFilterTimeUp(f);
  FUZZ_CHECK(!DoorFilterWaiting(f));
  DoorFilterEnd(f);
  return c;
}

// The control bytes a UTF-8 caller gets as glyphs: all but NUL, the ones
// the local view acts on (BEL, BS, LF, CR) and the code lead-ins (FF, DLE,
// SYN, EM, ESC).
static bool SentAsGlyph(uint8_t b) {
  if (b == 0x7F) return true;
  if (b == 0 || b >= 0x20) return false;
  for (uint8_t kept : {0x07, 0x08, 0x0A, 0x0C, 0x0D, 0x10, 0x16, 0x19, 0x1B}) {
    if (b == kept) return false;
  }
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  DoorLine line;
  line.telnet = data[0] & 1;
  line.utf8 = data[0] & 2;
  line.vtKeys = data[0] & 4;
  bool avatar = data[0] & 8;
  uint8_t cut = data[1];
  data += 2;
  size -= 2;

  Caught whole = Filter(line, data, size, 0);
  Caught pieces = Filter(line, data, size, static_cast<uint8_t>(cut | 1));
  FUZZ_CHECK(whole.keys == pieces.keys);
  FUZZ_CHECK(whole.replies == pieces.replies);
  if (line.telnet) {
    static const uint8_t kMarker[] = {0xFF, 0xFA, 0x56, 0xFF, 0xF0};  // IAC SB COMPRESS2 IAC SE
    std::string marked(reinterpret_cast<const char*>(kMarker), sizeof kMarker);
    marked.append(reinterpret_cast<const char*>(data), size);
    Caught after = Filter(line, reinterpret_cast<const uint8_t*>(marked.data()), marked.size(), cut);
    FUZZ_CHECK(after.keys == whole.keys);
    FUZZ_CHECK(after.replies == whole.replies);
  }

  DoorWireReset();
  std::string wire;
  DoorWireEncode(line, avatar, data, size, wire);
  DoorWireReset();
  if (line.telnet && !line.utf8) {
    for (size_t i = 0; i < wire.size(); i++) {
      if (static_cast<uint8_t>(wire[i]) != 0xFF) continue;
      FUZZ_CHECK(i + 1 < wire.size() && static_cast<uint8_t>(wire[i + 1]) == 0xFF);
      i++;
    }
  }
  if (line.utf8 && !avatar) {
    DoorLine back;
    back.utf8 = true;
    Caught read = Filter(back, reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), 0);
    std::string expect;
    bool afterCr = false;
    for (size_t i = 0; i < size; i++) {
      bool second = afterCr && (data[i] == '\n' || data[i] == 0);
      afterCr = data[i] == '\r';
      if (!second && !SentAsGlyph(data[i])) expect += static_cast<char>(data[i]);
    }
    FUZZ_CHECK(read.keys == expect);
  }
  return 0;
}
