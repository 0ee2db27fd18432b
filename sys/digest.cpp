// BLAKE2b-256 through libsodium.
#include "sys/digest.h"

#include <sodium.h>

#include <cstring>

#include "sys/textfile.h"

static_assert(kDigestBytes >= crypto_generichash_BYTES_MIN && kDigestBytes <= crypto_generichash_BYTES_MAX);

// Picks the fastest implementation the CPU has; safe to call again and
// from several threads. The generic hash needs nothing it could fail at.
static void Start() {
  if (sodium_init() < 0) return;
}

bool operator==(const Digest& a, const Digest& b) { return memcmp(a.bytes, b.bytes, kDigestBytes) == 0; }
bool operator<(const Digest& a, const Digest& b) { return memcmp(a.bytes, b.bytes, kDigestBytes) < 0; }

bool DigestParseHex(const char* text, size_t length, Digest& out) {
  size_t got = 0;
  const char* last = nullptr;
  return length == kDigestHexLength &&
         sodium_hex2bin(out.bytes, kDigestBytes, text, length, nullptr, &got, &last) == 0 && got == kDigestBytes &&
         last == text + length;
}

void DigestOf(const void* bytes, size_t count, Digest& out) {
  Start();
  crypto_generichash(out.bytes, kDigestBytes, static_cast<const unsigned char*>(bytes), count, nullptr, 0);
}

bool DigestFile(const char* path, Digest& out) {
  Start();
  RtFile file;
  if (!RtOpenRead(file, path)) return false;
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kDigestBytes);
  uint8_t block[4096];
  int n;
  while ((n = RtReadBlock(file, block, static_cast<int>(sizeof block))) > 0) {
    crypto_generichash_update(&state, block, static_cast<unsigned long long>(n));
  }
  RtClose(file);
  crypto_generichash_final(&state, out.bytes, kDigestBytes);
  return true;
}

void DigestHex(const Digest& digest, char (&out)[kDigestHexLength + 1]) {
  sodium_bin2hex(out, sizeof out, digest.bytes, kDigestBytes);
}
