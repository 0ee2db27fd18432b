// League packets (docs/league-format.md): a fixed head that every format
// version keeps (magic, version, league id), then the body and an Ed25519
// signature over everything before it.
//   scores  one BBS's whole local top fifteen, signed by that BBS
//   bundle  the hub's roster and season plus the latest scores packet of
//           every member, each still as its sender signed it; the whole
//           bundle signed by the hub
// Encoding and decoding only: decoding checks the structure, every bound
// and that no name holds a control byte (names are text to be shown on
// other BBSes, never codes), never a signature or whether the sender may
// send (league/merge).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "league/address.h"
#include "league/keys.h"
#include "text/text.h"

constexpr char kLeagueMagic[8] = {'T', 'A', 'Z', 'V', 'I', 'K', 'L', 'G'};
constexpr uint16_t kLeagueFormatVersion = 1;
constexpr size_t kLeagueHeadBytes = 8 + 2 + 8;  // magic, version, league id
constexpr int kLeagueIdMax = 8;
constexpr int kLeagueEntries = 15;
constexpr int kLeagueBbsMax = 30;
constexpr int kLeagueMaxMembers = 2048;
// No honest packet comes near: a full bundle of kLeagueMaxMembers is
// about 1.5 MiB.
constexpr size_t kLeagueMaxPacketBytes = 2 * 1024 * 1024;

enum LeagueKind : uint8_t { kLeagueKindScores = 1, kLeagueKindBundle = 2 };

struct LeagueEntry {
  int32_t score = 0;
  Text30 name;
};

struct LeagueScores {
  uint32_t season = 0;
  LeagueAddress sender;
  uint64_t sequence = 0;
  int64_t created = 0;  // seconds since 1970 UTC, the sender's clock
  int count = 0;
  LeagueEntry entry[kLeagueEntries];  // in the sender's table order
};

struct LeagueRosterMember {
  LeagueAddress address;
  Text30 bbs;
  uint8_t key[kLeagueKeyBytes] = {};
};

struct LeagueBundle {
  uint32_t season = 0;
  LeagueAddress hub;
  uint64_t sequence = 0;
  int64_t created = 0;
  std::vector<LeagueRosterMember> roster;       // the hub included
  std::vector<std::vector<uint8_t>> packets;    // scores packets, verbatim
};

enum LeagueLook {
  kLeagueLookOther,     // not a league packet, or another league's: left alone
  kLeagueLookOurs,      // this league, a version this program reads
  kLeagueLookVersion,   // this league, a format version not known here
};

// What the head says; version is set whenever the magic matches.
LeagueLook LeaguePacketLook(const uint8_t* bytes, size_t count, const std::string& league, uint16_t& version);
// Decoders: false with why when the structure or a bound is wrong.
// The kind byte decides which applies (LeaguePacketKind).
bool LeaguePacketKind(const uint8_t* bytes, size_t count, LeagueKind& kind);
bool LeagueScoresDecode(const uint8_t* bytes, size_t count, LeagueScores& out, std::string& why);
bool LeagueBundleDecode(const uint8_t* bytes, size_t count, LeagueBundle& out, std::string& why);
// The signed part is everything but the last kLeagueSignatureBytes.
bool LeaguePacketVerify(const uint8_t key[kLeagueKeyBytes], const std::vector<uint8_t>& packet);
// Encoders: the whole packet, signed with pair.
std::vector<uint8_t> LeagueScoresEncode(const std::string& league, const LeagueScores& scores,
                                        const LeagueKeyPair& pair);
std::vector<uint8_t> LeagueBundleEncode(const std::string& league, const LeagueBundle& bundle,
                                        const LeagueKeyPair& pair);
// A league id: 1-8 letters and digits.
bool LeagueIdValid(const std::string& id);
