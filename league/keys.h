// The league's keys: Ed25519 through libsodium. Every BBS signs its own
// packets with its secret key; everyone checks them against the public
// key the hub's roster (or the member's hub_key) names. A public key is
// written as 64 hexadecimal digits; the secret key file holds the 32-byte
// seed the key pair is made from, as 64 hexadecimal digits on one line
// after a comment line, mode 0600, and is never overwritten.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kLeagueKeyBytes = 32;
constexpr size_t kLeagueSignatureBytes = 64;

struct LeagueKeyPair {
  uint8_t publicKey[kLeagueKeyBytes] = {};
  uint8_t secretKey[64] = {};  // libsodium's form: the seed, then the public key
};

// Starts libsodium; false when it cannot run here.
bool LeagueKeysStart();
// 64 hexadecimal digits (either case) into a key; false otherwise.
bool LeagueKeyParse(const std::string& text, uint8_t key[kLeagueKeyBytes]);
std::string LeagueKeyText(const uint8_t key[kLeagueKeyBytes]);
// Makes a new key pair and its secret key file; false (with why) when the
// file exists or cannot be written.
bool LeagueKeyGenerate(const std::string& path, LeagueKeyPair& pair, std::string& why);
// Reads a secret key file; false (with why) when it is missing, cannot
// be read by this user, or is not one.
bool LeagueKeyLoad(const std::string& path, LeagueKeyPair& pair, std::string& why);
// The same pair every time from the same seed (tests and benchmarks).
void LeagueKeyFromSeed(const uint8_t seed[32], LeagueKeyPair& pair);
void LeagueSign(const LeagueKeyPair& pair, const uint8_t* data, size_t count, uint8_t signature[kLeagueSignatureBytes]);
bool LeagueVerify(const uint8_t key[kLeagueKeyBytes], const uint8_t* data, size_t count,
                  const uint8_t signature[kLeagueSignatureBytes]);
