// The game being played, kept as its moves while it lasts: the game flow
// marks where each level starts and how it ended, the play loop hands over
// every key it takes with the step it took it at (the quit prompt's
// answers included). Only a real game is kept (from RecordingBegin on);
// one whose record would pass kRecordMaxBytes or kRecordMaxLevels, or
// whose level file could not be read again for its digest, keeps its
// score without a record. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/record.h"
#include "game/rules.h"
#include "text/text.h"

// A real game starts (not a demonstration, not a replay).
void RecordingBegin(int64_t startUtc);
bool RecordingActive();
// A level starts: the file at path ("Tazvik.<file>") just loaded, stepped
// at pace.
void RecordingLevel(int16_t file, const char* path, int32_t pace);
// The play loop: a key taken at a step of the level (from 1).
void RecordingKey(int32_t step, RulesKey key);
// The play loop: the level's steps once it is over.
void RecordingSteps(int32_t steps);
void RecordingLevelEnd(int32_t elapsed, int32_t points, int32_t bonus, RecordEnd end);
// No more levels: the game is over.
void RecordingEnd(int64_t endUtc);
// The record's bytes under the name and total the game entered the table
// with; false when no record is kept (none begun, or too long).
bool RecordingBytes(const Text30& name, int32_t total, std::vector<uint8_t>& out);
// Tests: nothing being recorded.
void RecordingResetForTest();
