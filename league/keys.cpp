// Ed25519 keys and signatures.
#include "league/keys.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>

#include "sys/dir.h"
#include "sys/fileops.h"
#include "sys/textfile.h"
#include "sys/wholefile.h"

static const char kSecretHeading[] = "# tazvik-league secret key: keep it private, never share it";

bool LeagueKeysStart() { return sodium_init() >= 0; }

static bool ParseHex(const std::string& text, uint8_t* out, size_t count) {
  if (text.size() != count * 2) return false;
  size_t got = 0;
  if (sodium_hex2bin(out, count, text.data(), text.size(), nullptr, &got, nullptr) != 0) return false;
  return got == count;
}

bool LeagueKeyParse(const std::string& text, uint8_t key[kLeagueKeyBytes]) {
  uint8_t parsed[kLeagueKeyBytes];
  // An all-zero or malformed point would make every check fail later.
  if (!ParseHex(text, parsed, kLeagueKeyBytes) || sodium_is_zero(parsed, kLeagueKeyBytes)) return false;
  memcpy(key, parsed, kLeagueKeyBytes);
  return true;
}

std::string LeagueKeyText(const uint8_t key[kLeagueKeyBytes]) {
  char hex[kLeagueKeyBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, key, kLeagueKeyBytes);
  return hex;
}

void LeagueKeyFromSeed(const uint8_t seed[32], LeagueKeyPair& pair) {
  crypto_sign_seed_keypair(pair.publicKey, pair.secretKey, seed);
}

bool LeagueKeyGenerate(const std::string& path, LeagueKeyPair& pair, std::string& why) {
  if (RtPathKindOf(path.c_str()) != kRtPathNone) {
    why = path + ": exists; a secret key is never overwritten";
    return false;
  }
  uint8_t seed[32];
  randombytes_buf(seed, sizeof seed);
  LeagueKeyFromSeed(seed, pair);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, seed, sizeof seed);
  sodium_memzero(seed, sizeof seed);
  std::string text = std::string(kSecretHeading) + "\n" + hex + "\n";
  sodium_memzero(hex, sizeof hex);
  bool ok = RtCreateExclusive(path.c_str(), text.data(), text.size(), 0600) == kRtExclusiveMade;
  int error = errno;
  sodium_memzero(text.data(), text.size());
  if (!ok) why = path + ": cannot be made: " + strerror(error);
  return ok;
}

bool LeagueKeyLoad(const std::string& path, LeagueKeyPair& pair, std::string& why) {
  RtFile file;
  errno = 0;
  if (!RtOpenRead(file, path.c_str())) {
    // A key made by another user (keygen run as root) is there but not
    // ours to read: saying "missing" would send the sysop to keygen,
    // which refuses to overwrite it.
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      why = path + ": missing (make it with: tazvik-league keygen)";
    } else if (error == 0) {
      why = path + ": not a tazvik-league secret key file";
    } else {
      why = path + ": cannot be read: " + strerror(error) +
            " (it must belong to the user that runs tazvik-league)";
    }
    return false;
  }
  std::string seedText;
  int lines = 0;
  while (!RtEof(file) && lines++ < 4) {
    uint8_t line[128];
    int n = RtReadLineAnyEnd(file, line, sizeof line);
    if (n > 0 && line[0] != '#') {
      seedText.assign(reinterpret_cast<char*>(line), static_cast<size_t>(n));
      sodium_memzero(line, sizeof line);
      break;
    }
  }
  RtClose(file);
  uint8_t seed[32];
  bool ok = ParseHex(seedText, seed, sizeof seed);
  sodium_memzero(seedText.data(), seedText.size());
  if (!ok) {
    why = path + ": not a tazvik-league secret key file";
    return false;
  }
  LeagueKeyFromSeed(seed, pair);
  sodium_memzero(seed, sizeof seed);
  return true;
}

void LeagueSign(const LeagueKeyPair& pair, const uint8_t* data, size_t count,
                uint8_t signature[kLeagueSignatureBytes]) {
  crypto_sign_detached(signature, nullptr, data, count, pair.secretKey);
}

bool LeagueVerify(const uint8_t key[kLeagueKeyBytes], const uint8_t* data, size_t count,
                  const uint8_t signature[kLeagueSignatureBytes]) {
  return crypto_sign_verify_detached(signature, data, count, key) == 0;
}
