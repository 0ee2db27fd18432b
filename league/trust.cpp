// The sysop's word: a pin replaced, or a hub's sequences given back; both
// under the league's lock.
#include "league/trust.h"

#include <cstring>

#include "league/kept.h"
#include "league/pins.h"
#include "sys/lock.h"
#include "sys/textfile.h"
#include "sys/wholefile.h"
#include "sys/path.h"
#include "sys/dir.h"

bool LeagueTrustKey(const LeagueConfig& config, const LeagueAddress& address, const uint8_t key[kLeagueKeyBytes],
                    LeagueTrustChange& change, uint8_t before[kLeagueKeyBytes], std::string& fault) {
  const char* refused = config.isHub              ? "this BBS is the hub: its members' keys are the ones in league.ini"
                        : address == config.address ? "that is this BBS: its key is the key file's"
                        : address == config.hub     ? "that is the hub: its key is hub_key in league.ini"
                                                    : nullptr;
  if (refused) {
    fault = refused;
    return false;
  }
  const std::string stateDir = LeagueKeptDir(config);
  const std::string path = RtPathJoin(stateDir, kLeaguePinsFile),
                    lockPath = RtPathJoin(config.doorDir, kLeagueLockName);
  if (!RtMakeDirectories(stateDir.c_str())) {
    fault = stateDir + ": cannot be made";
    return false;
  }
  // Under the pass's lock: a pass running now would write its pins over ours.
  RtFileLock lock = RtLock(lockPath.c_str());
  if (lock.fd < 0) {
    fault = lockPath + ": cannot be locked";
    return false;
  }
  LeagueState state;
  bool ok = LeaguePinsRead(path, state, fault);
  if (ok) {
    auto pinned = state.pins.find(address);
    change = pinned == state.pins.end()                                     ? kLeagueTrustNew
             : memcmp(pinned->second.key, key, kLeagueKeyBytes) == 0 ? kLeagueTrustSame
                                                                          : kLeagueTrustReplaced;
    if (pinned != state.pins.end()) memcpy(before, pinned->second.key, kLeagueKeyBytes);
    LeagueStateTrust(state, address, key);
    ok = LeaguePinsWrite(path, state);
    if (!ok) fault = path + ": cannot be written";
  }
  RtUnlock(lock);
  return ok;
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

bool LeagueTrustResume(const LeagueConfig& config, const LeagueKeyPair& key, const std::string& bundleFile,
                       bool& taken, uint64_t& sequence, std::string& fault) {
  LeagueState state;
  LeagueStateStart(state, config.id, config.address, key.publicKey, config.address, key.publicKey);
  std::vector<uint8_t> bytes;
  LeagueBundle bundle;
  std::string why;
  if (!ReadPacket(bundleFile, bytes)) {
    fault = bundleFile + ": cannot be read, or larger than any packet";
    return false;
  }
  if (!LeagueHubOwnBundle(state, bytes, bundle, why)) {
    fault = bundleFile + ": " + why;
    return false;
  }
  const std::string stateDir = LeagueKeptDir(config);
  const std::string keptPath = RtPathJoin(stateDir, kLeagueBundleFile),
                    lockPath = RtPathJoin(config.doorDir, kLeagueLockName);
  RtMakeDirectories(stateDir.c_str());
  RtFileLock lock = RtLock(lockPath.c_str());
  if (lock.fd < 0) {
    fault = lockPath + ": cannot be locked";
    return false;
  }
  std::vector<uint8_t> keptBytes;
  LeagueBundle kept;
  const bool haveKept = ReadPacket(keptPath, keptBytes) && LeagueHubOwnBundle(state, keptBytes, kept, why);
  bool ok = true;
  taken = !(haveKept && kept.sequence >= bundle.sequence);
  sequence = taken ? bundle.sequence : kept.sequence;
  if (taken && !RtReplaceWholeDurable(keptPath.c_str(), bytes.data(), bytes.size())) {
    fault = keptPath + ": cannot be written";
    ok = false;
  }
  RtUnlock(lock);
  return ok;
}
