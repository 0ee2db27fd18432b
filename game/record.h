// A game kept as its moves (docs/record-format.md): the record as plain
// data, its writer, its bounded reader (anything longer than
// kRecordMaxBytes or malformed is refused with one precise reason), the
// keys of a level read back one at a time, and the game's identity: a
// digest of its levels and moves alone, the same for the same game
// whoever claims it and whenever. Pure; any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/rules.h"
#include "sys/digest.h"
#include "text/text.h"

constexpr uint8_t kRecordFormat = 1;
constexpr size_t kRecordMaxBytes = 1 << 20;
constexpr int kRecordMaxLevels = 4096;
// Records are named by their digest: "<64 hex digits>.tzr".
constexpr const char* kRecordSuffix = ".tzr";

enum RecordEnd : uint8_t {
  kRecordCleared = 0,  // all food eaten: the bonus was earned
  kRecordCrashed = 1,  // the snake ran into itself: the game was over
  kRecordStopped = 2,  // the caller's time ran out during the level
};

struct RecordLevel {
  int16_t file = 0;     // the level played was "Tazvik.<file>"
  Digest digest;        // of that file's bytes
  int32_t pace = 0;     // milliseconds a step
  int32_t steps = 0;
  int32_t elapsed = 0;  // hundredths, as the game measured them
  int32_t points = 0;
  int32_t bonus = 0;
  RecordEnd end = kRecordCleared;
  uint32_t keyCount = 0;
  size_t keysAt = 0;  // its keys' bytes in GameRecord::keys
  size_t keysLength = 0;
};

struct GameRecord {
  uint8_t rules = kRulesVersion;
  int64_t startUtc = 0;  // seconds since 1970, UTC
  int64_t endUtc = 0;
  int32_t total = 0;
  Text30 name;
  std::vector<RecordLevel> levels;
  std::vector<uint8_t> keys;  // every level's keys in the record's coding
};

// Appends a key taken at `step` to a level's keys (the level's previous
// key was taken at previousStep, 0 before the first): about a byte a key.
void RecordAppendKey(std::vector<uint8_t>& keys, int32_t previousStep, int32_t step, RulesKey key);

// The record's bytes.
void RecordWrite(const GameRecord& record, std::vector<uint8_t>& out);
// Reads a record; false with the reason in why ("cut short in level 2's
// keys", ...) when it is longer than kRecordMaxBytes or malformed.
bool RecordRead(const uint8_t* bytes, size_t count, GameRecord& out, std::string& why);

// A level's keys, read one ahead: `has` and the key's step and class.
struct RecordKeys {
  const uint8_t* at = nullptr;
  const uint8_t* end = nullptr;
  uint32_t left = 0;  // keys after the one held
  bool has = false;
  int32_t step = 0;
  RulesKey key = kRulesKeyOther;
};
// The first key of a level of a record RecordRead gave (or RecordWrite took).
RecordKeys RecordKeysOf(const GameRecord& record, const RecordLevel& level);
void RecordNextKey(RecordKeys& keys);

// The game's identity: a digest of the rules version and, level by level,
// the level's digest, pace, steps and keys; not the name, times or points.
void RecordGameIdentity(const GameRecord& record, Digest& out);
// The file name a record's bytes are kept under: hex digest and ".tzr".
std::string RecordFileName(const std::vector<uint8_t>& bytes);
