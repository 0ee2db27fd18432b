// The sysop's word on the league's state. No bundle changes a pin
// (league/pins.h); the sysop does, with `tazvik-league trust`, after
// checking the new key with that BBS's sysop. `tazvik-league resume`
// gives a hub whose league-state was lost its last bundle back (a member
// keeps it), so its sequences go on above what the members took instead
// of waiting for its clock to catch up. Both change the state under the
// league's lock (league/kept.h); each fault is one line.
#pragma once
#include <cstdint>
#include <string>

#include "league/config.h"
#include "league/keys.h"
#include "league/merge.h"

enum LeagueTrustChange {
  kLeagueTrustNew,       // no key was pinned for the address
  kLeagueTrustSame,      // the key pinned already
  kLeagueTrustReplaced,  // another key was pinned: before holds it
};

// The sysop's word on a member's key, kept: address's key is key from now
// on, its sequences start afresh. False with fault on the hub (its
// members' keys are league.ini's), for this BBS or its hub, and when the
// pins cannot be read or written.
bool LeagueTrustKey(const LeagueConfig& config, const LeagueAddress& address, const uint8_t key[kLeagueKeyBytes],
                    LeagueTrustChange& change, uint8_t before[kLeagueKeyBytes], std::string& fault);
// The hub takes back a bundle it signed itself (bundleFile, a member's
// league-state/bundle.tzl) as its last one sent, unless the one it keeps
// is not older. taken says which; sequence is the one the hub now goes on
// above. False with fault when the file cannot be read, is not such a
// bundle, or cannot be kept.
bool LeagueTrustResume(const LeagueConfig& config, const LeagueKeyPair& key, const std::string& bundleFile,
                       bool& taken, uint64_t& sequence, std::string& fault);
