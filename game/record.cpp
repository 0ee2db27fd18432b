// The record format: a mark, two versions, then LEB128 numbers (7 bits a
// byte, least significant first, the top bit set on every byte but the
// last), each in its one shortest form so that a game has one coding.
#include "game/record.h"

#include <cstring>

static const uint8_t kMark[4] = {'T', 'Z', 'R', 0x1A};
constexpr int32_t kMaxElapsed = 8640000 - 1;  // a day in hundredths, less one
constexpr int32_t kMaxPace = 1000;
constexpr int kKeyClassBits = 3;
static_assert(kRulesKeyClasses == 1 << kKeyClassBits, "a key's class fills its bits");

// ---------------------------------------------------------------- writing

static void PutNumber(std::vector<uint8_t>& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<uint8_t>(value));
}

static uint64_t ZigZag(int32_t value) {
  return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}

void RecordAppendKey(std::vector<uint8_t>& keys, int32_t previousStep, int32_t step, RulesKey key) {
  uint64_t delta = static_cast<uint64_t>(step - previousStep);
  PutNumber(keys, delta << kKeyClassBits | key);
}

void RecordWrite(const GameRecord& record, std::vector<uint8_t>& out) {
  out.assign(kMark, kMark + sizeof kMark);
  out.push_back(kRecordFormat);
  out.push_back(record.rules);
  PutNumber(out, static_cast<uint64_t>(record.startUtc));
  PutNumber(out, static_cast<uint64_t>(record.endUtc));
  PutNumber(out, ZigZag(record.total));
  PutNumber(out, record.name.len);
  out.insert(out.end(), record.name.ch, record.name.ch + record.name.len);
  PutNumber(out, record.levels.size());
  for (const RecordLevel& level : record.levels) {
    PutNumber(out, static_cast<uint64_t>(level.file));
    out.insert(out.end(), level.digest.bytes, level.digest.bytes + kDigestBytes);
    PutNumber(out, static_cast<uint64_t>(level.pace));
    PutNumber(out, static_cast<uint64_t>(level.steps));
    PutNumber(out, static_cast<uint64_t>(level.elapsed));
    PutNumber(out, static_cast<uint64_t>(level.points));
    PutNumber(out, static_cast<uint64_t>(level.bonus));
    out.push_back(level.end);
    PutNumber(out, level.keyCount);
    const uint8_t* keys = record.keys.data() + level.keysAt;
    out.insert(out.end(), keys, keys + level.keysLength);
  }
}

// ---------------------------------------------------------------- reading

// The bytes being read and the first fault found in them.
struct Reader {
  const uint8_t* at;
  const uint8_t* end;
  std::string* why;
  bool failed = false;
  std::string where;  // "the header", "level 3"
};

static bool Fail(Reader& r, const std::string& what) {
  if (!r.failed) *r.why = r.where + ": " + what;
  r.failed = true;
  return false;
}

static bool TakeNumber(Reader& r, const char* field, uint64_t& value) {
  value = 0;
  for (int shift = 0;; shift += 7) {
    if (r.at == r.end) return Fail(r, std::string("cut short in the ") + field);
    uint8_t b = *r.at++;
    if (shift == 63 && b > 1) return Fail(r, std::string("the ") + field + " is past 64 bits");
    value |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) {
      if (b == 0 && shift > 0) return Fail(r, std::string("the ") + field + " has a needless zero byte");
      return true;
    }
  }
}

// A number in [least, most].
static bool TakeIn(Reader& r, const char* field, uint64_t least, uint64_t most, uint64_t& value) {
  if (!TakeNumber(r, field, value)) return false;
  if (value < least || value > most) {
    return Fail(r, std::string("the ") + field + " " + std::to_string(value) + " is outside " +
                       std::to_string(least) + " to " + std::to_string(most));
  }
  return true;
}

template <typename T>
static bool TakeField(Reader& r, const char* field, uint64_t least, uint64_t most, T& out) {
  uint64_t value = 0;
  if (!TakeIn(r, field, least, most, value)) return false;
  out = static_cast<T>(value);
  return true;
}

static bool TakeBytes(Reader& r, const char* field, size_t count, uint8_t* out) {
  if (static_cast<size_t>(r.end - r.at) < count) return Fail(r, std::string("cut short in the ") + field);
  memcpy(out, r.at, count);
  r.at += count;
  return true;
}

static bool ReadKeys(Reader& r, RecordLevel& level, GameRecord& out) {
  // Every key takes a byte at least: a count past the bytes left is cut short.
  if (level.keyCount > static_cast<uint64_t>(r.end - r.at)) return Fail(r, "cut short in the keys");
  const uint8_t* first = r.at;
  uint64_t step = 0;
  for (uint32_t i = 0; i < level.keyCount; i++) {
    uint64_t value = 0;
    if (!TakeNumber(r, "keys", value)) return false;
    step += value >> kKeyClassBits;
    if (step == 0) return Fail(r, "a key at step 0, before the first step");
    if (step > static_cast<uint64_t>(level.steps)) {
      return Fail(r, "a key at step " + std::to_string(step) + ", after the last step " + std::to_string(level.steps));
    }
  }
  level.keysAt = out.keys.size();
  level.keysLength = static_cast<size_t>(r.at - first);
  out.keys.insert(out.keys.end(), first, r.at);
  return true;
}

static bool ReadLevel(Reader& r, GameRecord& out) {
  RecordLevel level;
  uint8_t end = 0;
  bool ok = TakeField(r, "level file number", 1, INT16_MAX, level.file) &&
            TakeBytes(r, "level digest", kDigestBytes, level.digest.bytes) &&
            TakeField(r, "pace", 15, kMaxPace, level.pace) && TakeField(r, "steps", 1, INT32_MAX, level.steps) &&
            TakeField(r, "elapsed time", 0, kMaxElapsed, level.elapsed) &&
            TakeField(r, "points", 0, INT32_MAX, level.points) && TakeField(r, "bonus", 0, INT32_MAX, level.bonus) &&
            TakeBytes(r, "end", 1, &end);
  if (!ok) return false;
  if (end > kRecordStopped) return Fail(r, "the end " + std::to_string(end) + " is none of 0, 1, 2");
  level.end = static_cast<RecordEnd>(end);
  if (!TakeField(r, "key count", 0, UINT32_MAX, level.keyCount) || !ReadKeys(r, level, out)) return false;
  out.levels.push_back(level);
  return true;
}

bool RecordRead(const uint8_t* bytes, size_t count, GameRecord& out, std::string& why) {
  out = GameRecord{};
  why.clear();
  if (count > kRecordMaxBytes) {
    why = "longer than " + std::to_string(kRecordMaxBytes) + " bytes";
    return false;
  }
  Reader r{bytes, bytes + count, &why, false, "the header"};
  if (count < sizeof kMark || memcmp(bytes, kMark, sizeof kMark) != 0) return Fail(r, "not a Tazvik record");
  r.at += sizeof kMark;
  uint8_t versions[2] = {};
  if (!TakeBytes(r, "versions", 2, versions)) return false;
  if (versions[0] != kRecordFormat) return Fail(r, "format version " + std::to_string(versions[0]) + " is not known");
  if (versions[1] != kRulesVersion) return Fail(r, "rules version " + std::to_string(versions[1]) + " is not known");
  out.rules = versions[1];
  uint64_t total = 0, nameLength = 0, levels = 0;
  bool ok = TakeField(r, "start time", 0, INT64_MAX, out.startUtc) &&
            TakeField(r, "end time", 0, INT64_MAX, out.endUtc) && TakeIn(r, "total", 0, UINT32_MAX, total) &&
            TakeIn(r, "name length", 0, Text30::Capacity(), nameLength);
  if (!ok) return false;
  if (out.endUtc < out.startUtc) return Fail(r, "the end time is before the start time");
  out.total = static_cast<int32_t>(static_cast<uint32_t>(total >> 1) ^ (0u - static_cast<uint32_t>(total & 1)));
  out.name.len = static_cast<uint8_t>(nameLength);
  if (!TakeBytes(r, "name", nameLength, out.name.ch) || !TakeIn(r, "level count", 1, kRecordMaxLevels, levels)) {
    return false;
  }
  out.levels.reserve(levels);
  for (uint64_t i = 0; i < levels; i++) {
    r.where = "level " + std::to_string(i + 1);
    if (!ReadLevel(r, out)) return false;
    if (i + 1 < levels && out.levels.back().end != kRecordCleared) {
      return Fail(r, "it ends the game, yet level " + std::to_string(i + 2) + " follows");
    }
  }
  r.where = "the end";
  if (r.at != r.end) {
    const long extra = static_cast<long>(r.end - r.at);
    return Fail(r, std::to_string(extra) + (extra == 1 ? " byte" : " bytes") + " after the last level");
  }
  return true;
}

// ---------------------------------------------------------------- keys

RecordKeys RecordKeysOf(const GameRecord& record, const RecordLevel& level) {
  RecordKeys keys;
  keys.at = record.keys.data() + level.keysAt;
  keys.end = keys.at + level.keysLength;
  keys.left = level.keyCount;
  RecordNextKey(keys);
  return keys;
}

void RecordNextKey(RecordKeys& keys) {
  keys.has = keys.left > 0 && keys.at < keys.end;
  if (!keys.has) return;
  keys.left--;
  uint64_t value = 0;
  for (int shift = 0; keys.at < keys.end && shift < 64; shift += 7) {
    uint8_t b = *keys.at++;
    value |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  keys.step += static_cast<int32_t>(value >> kKeyClassBits);
  keys.key = static_cast<RulesKey>(value & (kRulesKeyClasses - 1));
}

// ---------------------------------------------------------------- digests

void RecordGameIdentity(const GameRecord& record, Digest& out) {
  std::vector<uint8_t> bytes = {'T', 'Z', 'G', 0x1A, record.rules};
  PutNumber(bytes, record.levels.size());
  for (const RecordLevel& level : record.levels) {
    bytes.insert(bytes.end(), level.digest.bytes, level.digest.bytes + kDigestBytes);
    PutNumber(bytes, static_cast<uint64_t>(level.pace));
    PutNumber(bytes, static_cast<uint64_t>(level.steps));
    PutNumber(bytes, level.keyCount);
    const uint8_t* keys = record.keys.data() + level.keysAt;
    bytes.insert(bytes.end(), keys, keys + level.keysLength);
  }
  DigestOf(bytes.data(), bytes.size(), out);
}

std::string RecordFileName(const std::vector<uint8_t>& bytes) {
  Digest digest;
  DigestOf(bytes.data(), bytes.size(), digest);
  char hex[kDigestHexLength + 1];
  DigestHex(digest, hex);
  return std::string(hex) + kRecordSuffix;
}
