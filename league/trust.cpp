// The pins file and the sysop's commands that replace a pin or take a
// hub's sequences back.
#define INI_HANDLER_LINENO 1
#include "league/trust.h"

#include <ini.h>

#include <charconv>
#include <cstdio>

#include "sys/dir.h"
#include "sys/path.h"
#include "sys/lock.h"
#include "sys/textfile.h"
#include "sys/wholefile.h"

struct PinsParse {
  std::string path;
  std::map<LeagueAddress, LeaguePin> pins;
  std::map<LeagueAddress, int> fields;  // key and sequence seen, as bits
  std::string fault;
};

static int OnPin(void* user, const char* section, const char* name, const char* value, int line) {
  PinsParse& p = *static_cast<PinsParse*>(user);
  if (!p.fault.empty()) return 1;
  auto fail = [&](const std::string& what) {
    p.fault = p.path + ":" + std::to_string(line) + ": " + what;
    return 1;
  };
  LeagueAddress address;
  if (!LeagueAddressParse(section, address)) return fail("[" + std::string(section) + "] is not an address");
  LeaguePin& pin = p.pins[address];
  std::string n = name, v = value;
  int bit = n == "key" ? 1 : n == "sequence" ? 2 : 0;
  if (bit == 0) return fail("unknown field \"" + n + "\"");
  if (p.fields[address] & bit) return fail("\"" + n + "\" given twice");
  p.fields[address] |= bit;
  if (bit == 1 && !LeagueKeyParse(v, pin.key)) return fail("key: not 64 hexadecimal digits");
  if (bit == 2) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), pin.sequence);
    if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return fail("sequence: not a number");
  }
  return 1;
}

bool LeaguePinsRead(const std::string& path, LeagueState& state, std::string& fault) {
  if (RtPathKindOf(path.c_str()) == kRtPathNone) return true;
  PinsParse p;
  p.path = path;
  int result = ini_parse(path.c_str(), OnPin, &p);
  if (p.fault.empty() && result != 0) p.fault = path + ":" + std::to_string(result) + ": not a line of this file";
  for (const auto& [address, bits] : p.fields) {
    if (p.fault.empty() && !(bits & 1)) p.fault = path + ": [" + LeagueAddressText(address) + "] has no key";
  }
  if (!p.fault.empty()) {
    fault = p.fault;
    return false;
  }
  for (const auto& [address, pin] : p.pins) state.pins[address] = pin;
  return true;
}

bool LeaguePinsWrite(const std::string& path, const LeagueState& state) {
  std::string text =
      "; tazvik-league: every key this BBS has taken, and the highest sequence\n"
      "; taken under it. Replace a key with `tazvik-league trust`.\n";
  for (const auto& [address, pin] : state.pins) {
    text += "\n[" + LeagueAddressText(address) + "]\nkey = " + LeagueKeyText(pin.key) +
            "\nsequence = " + std::to_string(pin.sequence) + "\n";
  }
  return RtReplaceWholeDurable(path.c_str(), text.data(), text.size());
}

bool LeagueCommandConfig(const std::string& configPath, LeagueConfig& config) {
  std::string fault;
  if (!LeagueKeysStart()) {
    std::fprintf(stderr, "tazvik-league: libsodium cannot start here\n");
    return false;
  }
  if (!LeagueConfigRead(configPath, config, fault)) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return false;
  }
  return true;
}

int LeagueCommandTrust(const std::string& configPath, const std::string& addressText, const std::string& keyText) {
  LeagueConfig config;
  if (!LeagueCommandConfig(configPath, config)) return 1;
  LeagueAddress address;
  uint8_t key[kLeagueKeyBytes];
  if (!LeagueAddressParse(addressText, address)) {
    std::fprintf(stderr, "tazvik-league: \"%s\" is not an address (zone:net/node)\n", addressText.c_str());
    return 1;
  }
  if (!LeagueKeyParse(keyText, key)) {
    std::fprintf(stderr, "tazvik-league: the key is not 64 hexadecimal digits\n");
    return 1;
  }
  const char* refused = config.isHub              ? "this BBS is the hub: its members' keys are the ones in league.ini"
                        : address == config.address ? "that is this BBS: its key is the key file's"
                        : address == config.hub     ? "that is the hub: its key is hub_key in league.ini"
                                                    : nullptr;
  if (refused) {
    std::fprintf(stderr, "tazvik-league: %s\n", refused);
    return 1;
  }
  const std::string stateDir = RtPathJoin(config.doorDir, kLeagueStateDir);
  const std::string path = RtPathJoin(stateDir, kLeaguePinsFile);
  if (!RtMakeDirectories(stateDir.c_str())) {
    std::fprintf(stderr, "tazvik-league: %s: cannot be made\n", stateDir.c_str());
    return 1;
  }
  // Under the pass's lock: a pass running now would write its pins over ours.
  RtFileLock lock = RtLock(RtPathJoin(config.doorDir, kLeagueLockName).c_str());
  if (lock.fd < 0) {
    std::fprintf(stderr, "tazvik-league: %s: cannot be locked\n", RtPathJoin(config.doorDir, kLeagueLockName).c_str());
    return 1;
  }
  LeagueState state;
  std::string fault;
  bool ok = LeaguePinsRead(path, state, fault);
  std::string before;
  if (ok && state.pins.count(address)) before = LeagueKeyText(state.pins[address].key);
  if (ok) {
    LeagueStateTrust(state, address, key);
    ok = LeaguePinsWrite(path, state);
    if (!ok) fault = path + ": cannot be written";
  }
  RtUnlock(lock);
  if (!ok) {
    std::fprintf(stderr, "tazvik-league: %s\n", fault.c_str());
    return 1;
  }
  if (before.empty()) {
    std::printf("%s: key %s taken\n", LeagueAddressText(address).c_str(), LeagueKeyText(key).c_str());
  } else if (before == LeagueKeyText(key)) {
    std::printf("%s: key %s, as before\n", LeagueAddressText(address).c_str(), before.c_str());
  } else {
    std::printf("%s: key %s replaces %s; its sequences start afresh\n", LeagueAddressText(address).c_str(),
                LeagueKeyText(key).c_str(), before.c_str());
  }
  return 0;
}

// A packet file whole; false when it cannot be read or is larger than any packet.
static bool ReadPacket(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  RtFile file;
  if (!RtOpenRead(file, path.c_str())) return false;
  uint8_t block[65536];
  int n;
  while (out.size() <= kLeagueMaxPacketBytes && (n = RtReadBlock(file, block, sizeof block)) > 0) {
    out.insert(out.end(), block, block + n);
  }
  RtClose(file);
  return out.size() <= kLeagueMaxPacketBytes;
}

int LeagueCommandResume(const std::string& configPath, const std::string& bundleFile) {
  LeagueConfig config;
  if (!LeagueCommandConfig(configPath, config)) return 1;
  if (!config.isHub) {
    std::fprintf(stderr,
                 "tazvik-league: a member needs no resume: it takes its sequence from the hub's next bundle by itself\n");
    return 1;
  }
  LeagueKeyPair key;
  std::string why;
  if (!LeagueKeyLoad(config.keyFile, key, why)) {
    std::fprintf(stderr, "%s:%d: key: %s\n", config.path.c_str(), config.keyLine, why.c_str());
    return 1;
  }
  LeagueState state;
  LeagueStateStart(state, config.id, config.address, key.publicKey, config.address, key.publicKey);
  std::vector<uint8_t> bytes;
  LeagueBundle bundle;
  if (!ReadPacket(bundleFile, bytes)) {
    std::fprintf(stderr, "tazvik-league: %s: cannot be read, or larger than any packet\n", bundleFile.c_str());
    return 1;
  }
  if (!LeagueHubOwnBundle(state, bytes, bundle, why)) {
    std::fprintf(stderr, "tazvik-league: %s: %s\n", bundleFile.c_str(), why.c_str());
    return 1;
  }
  const std::string stateDir = RtPathJoin(config.doorDir, kLeagueStateDir);
  const std::string keptPath = RtPathJoin(stateDir, kLeagueBundleFile);
  RtMakeDirectories(stateDir.c_str());
  RtFileLock lock = RtLock(RtPathJoin(config.doorDir, kLeagueLockName).c_str());
  if (lock.fd < 0) {
    std::fprintf(stderr, "tazvik-league: %s: cannot be locked\n", RtPathJoin(config.doorDir, kLeagueLockName).c_str());
    return 1;
  }
  std::vector<uint8_t> keptBytes;
  LeagueBundle kept;
  bool haveKept = ReadPacket(keptPath, keptBytes) && LeagueHubOwnBundle(state, keptBytes, kept, why);
  int code = 0;
  if (haveKept && kept.sequence >= bundle.sequence) {
    std::printf("the bundle kept here, sequence %llu, is not older: nothing taken\n",
                static_cast<unsigned long long>(kept.sequence));
  } else if (!RtReplaceWholeDurable(keptPath.c_str(), bytes.data(), bytes.size())) {
    std::fprintf(stderr, "tazvik-league: %s: cannot be written\n", keptPath.c_str());
    code = 1;
  } else {
    std::printf("bundle sequence %llu taken back; the next pass goes on above it\n",
                static_cast<unsigned long long>(bundle.sequence));
  }
  RtUnlock(lock);
  return code;
}
