// The record format: the golden bytes of docs/record-format.md both ways,
// every refusal of the reader with its reason, the keys read back, the
// file name and the game's identity.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/record.h"
#include "sys/digest.h"

namespace {

// Walks the text by index: a space or newline advances one character, a byte two. The loop needs
// two characters left, so a trailing separator or a lone last digit ends it without adding a byte.
// Pairs must start on a digit, since std::stoi throws when it finds nothing to convert.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ' || hex[i] == '\n') {
      i++;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// The example of docs/record-format.md: Ann clears level 1 and crashes in
// level 2.
GameRecord Example() {
  GameRecord r;
  r.startUtc = 1700000000;
  r.endUtc = 1700000090;
  // The sum of both levels' points and bonuses: 10 + 46153 + 5 + 0.
  r.total = 46168;
  r.name = Text30("Ann");
  RecordLevel one;
  one.file = 1;
  // Each byte differs from its neighbours, and the second level carries on at 32, so a shifted,
  // reordered or swapped digest shows up in the golden bytes.
  for (int i = 0; i < 32; i++) one.digest.bytes[i] = static_cast<uint8_t>(i);
  one.pace = 100;
  one.steps = 12;
  one.elapsed = 130;
  one.points = 10;
  one.bonus = 46153;
  one.end = kRecordCleared;
  // All levels share the one key buffer r.keys. A level owns the range that starts at keysAt, so
  // this must be read before its first key is appended.
  one.keysAt = r.keys.size();
  // Three keys fall in step 9: ESC opens the quit prompt, which goes on taking keys until Y or N,
  // so the ignored key and the N belong to the same step.
  const struct {
    int32_t step;
    RulesKey key;
  } keysOne[] = {{1, kRulesKeyRight}, {5, kRulesKeyDown}, {9, kRulesKeyEsc}, {9, kRulesKeyOther}, {9, kRulesKeyNo}};
  int32_t last = 0;
  for (const auto& k : keysOne) {
    // A key is stored as its distance from the previous key's step, times eight, plus the key's
    // code. Right at step 1 gives 1 * 8 + 4 = 0x0C, down at step 5 gives (5 - 1) * 8 + 2 = 0x22,
    // and the second key of step 9 has distance 0 and code 0, hence the byte 00.
    RecordAppendKey(r.keys, last, k.step, k.key);
    last = k.step;
    one.keyCount++;
  }
  // A length in bytes, not keys: the two differ as soon as a key needs more than one byte. It can
  // only be taken once the level's last key is in.
  one.keysLength = r.keys.size() - one.keysAt;
  RecordLevel two;
  two.file = 2;
  for (int i = 0; i < 32; i++) two.digest.bytes[i] = static_cast<uint8_t>(32 + i);
  two.pace = 90;
  two.steps = 200;
  two.elapsed = 1900;
  two.points = 5;
  two.bonus = 0;
  two.end = kRecordCrashed;
  two.keysAt = r.keys.size();
  // The distance starts again from 0 in each level, not from the last key of the level before.
  // Left at step 20 is 20 * 8 + 3 = 163, too big for seven bits, so it takes the two bytes A3 01.
  RecordAppendKey(r.keys, 0, 20, kRulesKeyLeft);
  RecordAppendKey(r.keys, 20, 150, kRulesKeyUp);
  two.keyCount = 2;
  two.keysLength = r.keys.size() - two.keysAt;
  r.levels = {one, two};
  return r;
}

// Numbers are written seven bits to a byte, lowest group first, with the high bit set on every
// byte but the last: 82 01 is 2 + 1 * 128 = 130. The total can be negative and is therefore zigzag
// coded, which doubles a positive value; the bonus is written plain. The byte offsets used by the
// refusal cases depend on this exact layout.
const std::string kGolden =
    "54 5A 52 1A 01 01"            // mark, format 1, rules 1
    " 80 E2 CF AA 06"              // start 1700000000
    " DA E2 CF AA 06"              // end 1700000090
    " B0 D1 05"                    // total 46168, zigzag 92336
    " 03 41 6E 6E"                 // name "Ann"
    " 02"                          // two levels
    " 01"                          // level 1: Tazvik.1
    " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"
    " 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"
    " 64 0C 82 01 0A C9 E8 02 00"  // pace 100, 12 steps, 130, 10 points, bonus 46153, cleared
    " 05 0C 22 25 00 07"           // 5 keys: 1 right, 5 down, 9 ESC, 9 other, 9 N
    " 02"                          // level 2: Tazvik.2
    " 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F"
    " 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F"
    " 5A C8 01 EC 0E 05 00 01"     // pace 90, 200 steps, 1900, 5 points, no bonus, crashed
    " 02 A3 01 91 08";             // 2 keys: 20 left, 150 up

TEST(Record, GoldenBytesBothWays) {
  std::vector<uint8_t> bytes;
  RecordWrite(Example(), bytes);
  EXPECT_EQ(bytes, FromHex(kGolden));
  EXPECT_EQ(bytes.size(), 118u);

  GameRecord back;
  std::string why;
  std::vector<uint8_t> golden = FromHex(kGolden);
  ASSERT_TRUE(RecordRead(golden.data(), golden.size(), back, why)) << why;
  EXPECT_EQ(back.startUtc, 1700000000);
  EXPECT_EQ(back.endUtc, 1700000090);
  EXPECT_EQ(back.total, 46168);
  EXPECT_TRUE(back.name == "Ann");
  ASSERT_EQ(back.levels.size(), 2u);
  EXPECT_EQ(back.levels[1].file, 2);
  EXPECT_EQ(back.levels[1].steps, 200);
  EXPECT_EQ(back.levels[1].elapsed, 1900);
  EXPECT_EQ(back.levels[1].end, kRecordCrashed);
  EXPECT_EQ(back.levels[0].digest.bytes[31], 31);
  // Writing the parsed record again must give the same bytes. This also covers the fields not
  // checked one by one above, such as the key ranges.
  std::vector<uint8_t> again;
  RecordWrite(back, again);
  EXPECT_EQ(again, golden);
}

TEST(Record, KeysReadBackWithTheirSteps) {
  GameRecord r = Example();
  std::vector<std::pair<int32_t, RulesKey>> seen;
  for (const RecordLevel& level : r.levels) {
    // RecordKeysOf already stands on the first key, so the body runs before RecordNextKey; has
    // turns false after the level's last key. The steps come back absolute, with the second level
    // starting at 20 and not at 9 + 20.
    for (RecordKeys k = RecordKeysOf(r, level); k.has; RecordNextKey(k)) seen.push_back({k.step, k.key});
  }
  const std::vector<std::pair<int32_t, RulesKey>> want = {{1, kRulesKeyRight}, {5, kRulesKeyDown},
                                                          {9, kRulesKeyEsc},   {9, kRulesKeyOther},
                                                          {9, kRulesKeyNo},    {20, kRulesKeyLeft},
                                                          {150, kRulesKeyUp}};
  EXPECT_EQ(seen, want);
}

// A negative total (scores wrap) and the longest numbers come back whole.
TEST(Record, ExtremesComeBack) {
  GameRecord r = Example();
  // The total no longer matches the levels' points and bonuses, and the reader is still expected
  // to accept it.
  r.total = INT32_MIN;
  // One below the end time, because the reader refuses an end before the start.
  r.startUtc = INT64_MAX - 1;
  r.endUtc = INT64_MAX;
  r.levels[1].steps = INT32_MAX;
  r.levels[1].elapsed = 8639999;
  // The level is pointed at a new range at the end of the buffer. Its two old keys stay in r.keys
  // but belong to no level any more.
  r.levels[1].keysAt = r.keys.size();
  // The key sits on the level's last step, the latest one allowed. Packed, it is INT32_MAX * 8 + 7
  // = 2^34 - 1, which does not fit in 32 bits.
  RecordAppendKey(r.keys, 0, INT32_MAX, kRulesKeyNo);
  r.levels[1].keysLength = r.keys.size() - r.levels[1].keysAt;
  r.levels[1].keyCount = 1;
  std::vector<uint8_t> bytes;
  RecordWrite(r, bytes);
  GameRecord back;
  std::string why;
  ASSERT_TRUE(RecordRead(bytes.data(), bytes.size(), back, why)) << why;
  EXPECT_EQ(back.total, INT32_MIN);
  EXPECT_EQ(back.endUtc, INT64_MAX);
  RecordKeys k = RecordKeysOf(back, back.levels[1]);
  EXPECT_EQ(k.step, INT32_MAX);
  EXPECT_EQ(k.key, kRulesKeyNo);
}

// One way to damage the golden record: spoil edits a fresh copy in place, and why is the full text
// the reader must give.
struct Refusal {
  const char* label;
  std::function<void(std::vector<uint8_t>&)> spoil;
  std::string why;
};

// Byte offsets into the golden record.
constexpr size_t kVersions = 4, kStart = 6, kNameLength = 19, kLevelCount = 23, kLevelOneEnd = 65;

// Each case leaves the rest of the record intact, so the reason can only come from the one edit.
// In the last case the golden levels still parse, yet the expected text is the size limit and not
// the bytes left over, so the length has to be checked first.
TEST(Record, RefusesWithOneReason) {
  const Refusal cases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "the header: not a Tazvik record"},
      {"another mark", [](std::vector<uint8_t>& b) { b[2] = 'X'; }, "the header: not a Tazvik record"},
      {"mark alone", [](std::vector<uint8_t>& b) { b.resize(4); }, "the header: cut short in the versions"},
      {"format 2", [](std::vector<uint8_t>& b) { b[kVersions] = 2; }, "the header: format version 2 is not known"},
      {"rules 9", [](std::vector<uint8_t>& b) { b[kVersions + 1] = 9; }, "the header: rules version 9 is not known"},
      {"needless zero byte", [](std::vector<uint8_t>& b) { b.insert(b.begin() + kStart, {0x80, 0x00}); },
       "the header: the start time has a needless zero byte"},
      {"end before start", [](std::vector<uint8_t>& b) { b[kStart] = 0xFF; },
       "the header: the end time is before the start time"},
      {"name of 31", [](std::vector<uint8_t>& b) { b[kNameLength] = 31; },
       "the header: the name length 31 is outside 0 to 30"},
      {"no level", [](std::vector<uint8_t>& b) { b[kLevelCount] = 0; },
       "the header: the level count 0 is outside 1 to 4096"},
      {"pace 14", [](std::vector<uint8_t>& b) { b[kLevelCount + 34] = 14; },
       "level 1: the pace 14 is outside 15 to 1000"},
      {"end 3", [](std::vector<uint8_t>& b) { b[kLevelOneEnd] = 3; }, "level 1: the end 3 is none of 0, 1, 2"},
      {"crash before the last level", [](std::vector<uint8_t>& b) { b[kLevelOneEnd] = 1; },
       "level 1: it ends the game, yet level 2 follows"},
      {"key past the last step",
       [](std::vector<uint8_t>& b) {
         // The key before it is at step 20, so 20 + 181 = 201 is one past the level's 200 steps.
         // The new value also takes two bytes, as the old one did, so the record keeps its length.
         b[b.size() - 2] = 0xA9;  // 181 steps on, an up: 1449
         b[b.size() - 1] = 0x0B;
       },
       "level 2: a key at step 201, after the last step 200"},
      {"first key at step 0", [](std::vector<uint8_t>& b) { b[kLevelOneEnd + 2] = 0x04; },
       "level 1: a key at step 0, before the first step"},
      {"cut in the keys", [](std::vector<uint8_t>& b) { b.pop_back(); }, "level 2: cut short in the keys"},
      {"key count past the bytes", [](std::vector<uint8_t>& b) { b[b.size() - 5] = 9; },
       "level 2: cut short in the keys"},
      {"a byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }, "the end: 1 byte after the last level"},
      {"too long", [](std::vector<uint8_t>& b) { b.resize(kRecordMaxBytes + 1); }, "longer than 1048576 bytes"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> bytes = FromHex(kGolden);
    c.spoil(bytes);
    GameRecord out;
    std::string why;
    EXPECT_FALSE(RecordRead(bytes.data(), bytes.size(), out, why));
    // The whole text is compared, so rewording a reason in the reader means changing it here too.
    EXPECT_EQ(why, c.why);
  }
}

TEST(Record, IdentityIsTheLevelsAndMovesAlone) {
  GameRecord r = Example();
  Digest base;
  RecordGameIdentity(r, base);
  // Who, when, how long and for how much: the same game.
  GameRecord other = r;
  other.name = Text30("Bob");
  other.startUtc += 3600;
  other.endUtc += 7200;
  // Elapsed time and bonus sit inside a level but depend on how fast the game ran, so they must
  // stay out of the identity.
  other.levels[0].elapsed = 4000;
  other.levels[0].bonus = 1500;
  other.total = 1510;
  Digest same;
  RecordGameIdentity(other, same);
  EXPECT_TRUE(same == base);
  // Another level, pace, step count or key: another game.
  const std::vector<std::function<void(GameRecord&)>> changes = {
      [](GameRecord& g) { g.levels[1].digest.bytes[0] ^= 1; },
      [](GameRecord& g) { g.levels[1].pace = 80; },
      [](GameRecord& g) { g.levels[1].steps = 201; },
      [](GameRecord& g) { g.keys.back() ^= 1; },
      [](GameRecord& g) { g.levels.pop_back(); },
  };
  // Every change starts from a new copy of the example, so they do not add up. Flipping the last
  // key byte turns 91 08 into 91 09, which is 146 * 8 + 1: still an up, but at step 166 instead of
  // 150.
  for (size_t i = 0; i < changes.size(); i++) {
    GameRecord changed = r;
    changes[i](changed);
    Digest d;
    RecordGameIdentity(changed, d);
    EXPECT_FALSE(d == base) << "change " << i;
  }
}

TEST(Record, FileNameIsTheDigestOfTheBytes) {
  std::vector<uint8_t> bytes = FromHex(kGolden);
  Digest d;
  DigestOf(bytes.data(), bytes.size(), d);
  char hex[kDigestHexLength + 1];
  DigestHex(d, hex);
  EXPECT_EQ(RecordFileName(bytes), std::string(hex) + ".tzr");
  // 64 hex digits for the 32 digest bytes, plus the four characters of ".tzr".
  EXPECT_EQ(RecordFileName(bytes).size(), 68u);
  // A single flipped bit anywhere in the record has to give another name.
  bytes.back() ^= 1;
  EXPECT_NE(RecordFileName(bytes), std::string(hex) + ".tzr");
}

// BLAKE2b-256 of "abc" (RFC 7693's test string, at 32 bytes).
TEST(Digest, KnownAnswer) {
  Digest d;
  DigestOf("abc", 3, d);
  char hex[kDigestHexLength + 1];
  DigestHex(d, hex);
  EXPECT_STREQ(hex, "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319");
}

}  // namespace
