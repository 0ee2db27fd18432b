// Digests of level files and game records: BLAKE2b-256 (libsodium's
// generic hash), the same on every machine. Pure but for DigestFile, which
// reads a file raw; nothing here ends the program but a read error after
// the open (as for every file the game reads). Any thread.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kDigestBytes = 32;
constexpr size_t kDigestHexLength = 2 * kDigestBytes;

struct Digest {
  uint8_t bytes[kDigestBytes] = {};
};

bool operator==(const Digest& a, const Digest& b);
// Byte by byte: an order to keep digests by.
bool operator<(const Digest& a, const Digest& b);

void DigestOf(const void* bytes, size_t count, Digest& out);
// The digest of a whole file's bytes; false when it cannot be opened.
bool DigestFile(const char* path, Digest& out);
// Lower-case hexadecimal, kDigestHexLength digits and a NUL.
void DigestHex(const Digest& digest, char (&out)[kDigestHexLength + 1]);
// kDigestHexLength hexadecimal digits (either case) back to a digest;
// false for anything else.
bool DigestParseHex(const char* text, size_t length, Digest& out);
