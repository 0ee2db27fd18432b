// League packets (docs/league-format.md): a fixed head that every format
// version keeps (magic, version, league id), then the body and an Ed25519
// signature over everything before it.
//   scores   one BBS's whole local top fifteen, each entry naming its
//            game's record by digest, signed by that BBS
//   records  the records of such entries, whole, signed by the same BBS
//   bundle   the hub's roster, season and levels, the latest scores packet
//            of every member still as its sender signed it with the hub's
//            verdict on each entry, and the records of the standings; the
//            whole bundle signed by the hub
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
#include "sys/digest.h"
#include "text/text.h"

constexpr char kLeagueMagic[8] = {'T', 'A', 'Z', 'V', 'I', 'K', 'L', 'G'};
constexpr uint16_t kLeagueFormatVersion = 2;
constexpr size_t kLeagueHeadBytes = 8 + 2 + 8;  // magic, version, league id
constexpr int kLeagueIdMax = 8;
constexpr int kLeagueEntries = 15;
constexpr int kLeagueBbsMax = 30;
constexpr int kLeagueMaxMembers = 1024;
// No honest packet comes near: the fullest bundle, of kLeagueMaxMembers
// with the longest names, records and levels, is checked against it.
constexpr size_t kLeagueMaxPacketBytes = 2 * 1024 * 1024;
// A game the league carries: a two-hour game at the fastest pace with a
// key every ten steps stays below.
constexpr size_t kLeagueRecordMaxBytes = 32 * 1024;
// The league's levels, as the bundle carries them: Tazvik.1 on.
constexpr int kLeagueMaxLevels = 100;
constexpr size_t kLeagueLevelMaxBytes = 2048;

enum LeagueKind : uint8_t { kLeagueKindScores = 1, kLeagueKindBundle = 2, kLeagueKindRecords = 3 };

struct LeagueEntry {
  int32_t score = 0;
  Text30 name;
  Digest record{};    // of its game's record; all zero: none
  int64_t ended = 0;  // the game's end, seconds since 1970 UTC, as its record says
};

struct LeagueScores {
  uint32_t season = 0;
  LeagueAddress sender;
  uint64_t sequence = 0;
  int64_t created = 0;  // seconds since 1970 UTC, the sender's clock
  int count = 0;
  LeagueEntry entry[kLeagueEntries];  // in the sender's table order
};

// The records of a BBS's entries that its hub has not shown it holds.
struct LeagueRecords {
  uint32_t season = 0;
  LeagueAddress sender;
  uint64_t sequence = 0;  // of the scores packet they go with
  int64_t created = 0;
  std::vector<std::vector<uint8_t>> records;  // whole .tzr files, at most kLeagueEntries
};

struct LeagueRosterMember {
  LeagueAddress address;
  Text30 bbs;
  uint8_t key[kLeagueKeyBytes] = {};
};

// What the hub made of an entry, one byte in the bundle beside its packet.
enum LeagueVerdict : uint8_t {
  kLeagueVerdictNoRecord = 0,     // the entry names no record: hand-edited, or older than records
  kLeagueVerdictAwaited = 1,      // its record has not reached the hub yet
  kLeagueVerdictTaken = 2,        // re-played to its score: it counts
  kLeagueVerdictOtherScore = 3,   // the record re-plays to another score or name
  kLeagueVerdictOtherLevels = 4,  // played on other levels than the league's
  kLeagueVerdictTooFast = 5,      // an elapsed time below what its steps take
  kLeagueVerdictDeparts = 6,      // the moves, points or bonuses do not re-play
  kLeagueVerdictOtherEnd = 7,     // the entry's end time is not its record's
  kLeagueVerdictBeforeSeason = 8, // the game ended before the season began
  kLeagueVerdictClaimed = 9,      // the same game was claimed first by another entry
  kLeagueVerdictMalformed = 10,   // not a record, or longer than the league carries
};
constexpr int kLeagueVerdicts = 11;

// The last season's first place, as the hub kept it; season 0: none yet.
struct LeagueChampion {
  uint32_t season = 0;
  int32_t score = 0;
  Text30 name;
  Text30 bbs;
};

struct LeagueBundle {
  uint32_t season = 0;
  LeagueAddress hub;
  uint64_t sequence = 0;
  int64_t created = 0;
  int64_t seasonStart = 0;                      // when the hub made the season's first bundle
  LeagueChampion champion;
  std::vector<LeagueRosterMember> roster;       // the hub included
  std::vector<std::vector<uint8_t>> levels;     // the league's: levels[i] is Tazvik.<i + 1>'s bytes
  std::vector<std::vector<uint8_t>> packets;    // scores packets, verbatim
  std::vector<std::vector<uint8_t>> verdicts;   // beside each packet, one LeagueVerdict an entry
  std::vector<std::vector<uint8_t>> records;    // of the standings' games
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
bool LeagueRecordsDecode(const uint8_t* bytes, size_t count, LeagueRecords& out, std::string& why);
// The signed part is everything but the last kLeagueSignatureBytes.
bool LeaguePacketVerify(const uint8_t key[kLeagueKeyBytes], const std::vector<uint8_t>& packet);
// Encoders: the whole packet, signed with pair.
std::vector<uint8_t> LeagueScoresEncode(const std::string& league, const LeagueScores& scores,
                                        const LeagueKeyPair& pair);
std::vector<uint8_t> LeagueBundleEncode(const std::string& league, const LeagueBundle& bundle,
                                        const LeagueKeyPair& pair);
std::vector<uint8_t> LeagueRecordsEncode(const std::string& league, const LeagueRecords& records,
                                         const LeagueKeyPair& pair);
// A packet of an earlier format version, read no further than what every
// version put in the same place: kind, season, sender and sequence (what
// a BBS that upgraded keeps going on above). False when it is no such
// packet of version 1.
bool LeagueEarlierHead(const uint8_t* bytes, size_t count, LeagueKind& kind, LeagueAddress& sender,
                       uint64_t& sequence);
// A league id: 1-8 letters and digits.
bool LeagueIdValid(const std::string& id);
