// Where the fields of a league packet lie, from the layout in
// docs/league-format.md, each offset the one before it plus that field's
// width there: for the tests that read or change one field of a packet
// and for the golden packets' check against the document.
#pragma once
#include <cstddef>

#include "league/keys.h"
#include "sys/digest.h"

// The head, the same in every format version.
constexpr size_t kPacketMagicAt = 0;                      // 8: TAZVIKLG
constexpr size_t kPacketVersionAt = kPacketMagicAt + 8;   // 2, little-endian
constexpr size_t kPacketLeagueAt = kPacketVersionAt + 2;  // 8, NUL-padded
// The kind, then the body. Every kind's body begins alike, in version 1
// as in version 2.
constexpr size_t kPacketKindAt = kPacketLeagueAt + 8;       // 1
constexpr size_t kPacketSeasonAt = kPacketKindAt + 1;       // 4
constexpr size_t kPacketAddressAt = kPacketSeasonAt + 4;    // 8: zone, net, node, point
constexpr size_t kPacketSequenceAt = kPacketAddressAt + 8;  // 8
constexpr size_t kPacketCreatedAt = kPacketSequenceAt + 8;  // 8

// Scores: the entry count, then each entry's score (4), name (a text),
// record (32) and end time (8).
constexpr size_t kScoresCountAt = kPacketCreatedAt + 8;  // 1
constexpr size_t kScoresEntriesAt = kScoresCountAt + 1;
constexpr size_t kEntryNameAt = 4;  // in an entry: its name's length byte
// After a name of `length` bytes: the entry's record, and its end time.
constexpr size_t EntryRecordAt(size_t length) { return kEntryNameAt + 1 + length; }
constexpr size_t EntryBytes(size_t length) { return EntryRecordAt(length) + kDigestBytes + 8; }

// Records: the record count, then each record's length (4) and bytes.
constexpr size_t kRecordsCountAt = kPacketCreatedAt + 8;  // 1

// Bundle: the season's start (8), the champion (season 4, score 4, name
// and BBS name as texts), the roster count, then each member's address
// (8), BBS name (a text) and public key (32), then the levels, the
// packets with their verdicts and the records.
constexpr size_t kBundleStartAt = kPacketCreatedAt + 8;
constexpr size_t kBundleChampionAt = kBundleStartAt + 8;
constexpr size_t BundleRosterCountAt(size_t nameLength, size_t bbsLength) {
  return kBundleChampionAt + 8 + 1 + nameLength + 1 + bbsLength;
}
constexpr size_t kBundleRosterCountAt = BundleRosterCountAt(0, 0);  // 2; no champion yet
constexpr size_t kBundleRosterAt = kBundleRosterCountAt + 2;
constexpr size_t kMemberBbsAt = 8;  // in a member: its BBS name's length byte
// After a member's BBS name of `length` bytes: its key, and the next member.
constexpr size_t MemberKeyAt(size_t length) { return kMemberBbsAt + 1 + length; }
constexpr size_t MemberBytes(size_t length) { return MemberKeyAt(length) + kLeagueKeyBytes; }

// The signature: the last bytes of every packet; the byte before it is
// the last the signature covers.
constexpr size_t PacketSignatureAt(size_t size) { return size - kLeagueSignatureBytes; }
