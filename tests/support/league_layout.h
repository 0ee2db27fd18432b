// Where the fields of a league packet lie, from the layout in
// docs/league-format.md, each offset the one before it plus that field's
// width there: for the tests that read or change one field of a packet
// and for the golden packets' check against the document.
#pragma once
#include <cstddef>

#include "league/keys.h"

// The head, the same in every format version.
constexpr size_t kPacketMagicAt = 0;                      // 8: TAZVIKLG
constexpr size_t kPacketVersionAt = kPacketMagicAt + 8;   // 2, little-endian
constexpr size_t kPacketLeagueAt = kPacketVersionAt + 2;  // 8, NUL-padded
// Version 1: the kind, then the body. Both kinds' bodies begin alike.
constexpr size_t kPacketKindAt = kPacketLeagueAt + 8;       // 1
constexpr size_t kPacketSeasonAt = kPacketKindAt + 1;       // 4
constexpr size_t kPacketAddressAt = kPacketSeasonAt + 4;    // 8: zone, net, node, point
constexpr size_t kPacketSequenceAt = kPacketAddressAt + 8;  // 8
constexpr size_t kPacketCreatedAt = kPacketSequenceAt + 8;  // 8

// Scores: the entry count, then each entry's score (4) and name (a text).
constexpr size_t kScoresCountAt = kPacketCreatedAt + 8;  // 1
constexpr size_t kScoresEntriesAt = kScoresCountAt + 1;
constexpr size_t kEntryNameAt = 4;  // in an entry: its name's length byte

// Bundle: the roster count, then each member's address (8), BBS name (a
// text) and public key (32), then the packet count and the packets.
constexpr size_t kBundleRosterCountAt = kPacketCreatedAt + 8;  // 2
constexpr size_t kBundleRosterAt = kBundleRosterCountAt + 2;
constexpr size_t kMemberBbsAt = 8;  // in a member: its BBS name's length byte
// After a member's BBS name of `length` bytes: its key, and the next member.
constexpr size_t MemberKeyAt(size_t length) { return kMemberBbsAt + 1 + length; }
constexpr size_t MemberBytes(size_t length) { return MemberKeyAt(length) + kLeagueKeyBytes; }

// The signature: the last bytes of every packet; the byte before it is
// the last the signature covers.
constexpr size_t PacketSignatureAt(size_t size) { return size - kLeagueSignatureBytes; }
