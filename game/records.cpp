// The records beside the table, found by content.
#include "game/records.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sys/dir.h"
#include "sys/fileops.h"
#include "sys/files.h"
#include "sys/path.h"
#include "sys/wholefile.h"

static const char kTableName[] = "Tazvik.HiS";

std::string RecordsDirOf(const std::string& dir) {
  char real[kRtPathMax];
  RtRealName(RtPathJoin(dir, kTableName).c_str(), real);
  return RtDirOf(real);
}

// "<64 hex digits>.tzr"
static bool RecordName(const char* name) {
  size_t n = strlen(name);
  if (n != kDigestHexLength + strlen(kRecordSuffix) || strcmp(name + kDigestHexLength, kRecordSuffix) != 0) {
    return false;
  }
  for (size_t i = 0; i < kDigestHexLength; i++) {
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  }
  return true;
}

static void Collect(const char* name, void* context) {
  if (RecordName(name)) static_cast<std::vector<std::string>*>(context)->push_back(name);
}

static std::vector<std::string> RecordNames(const std::string& dir) {
  std::vector<std::string> names;
  RtListDirectory(dir.c_str(), Collect, &names);
  std::sort(names.begin(), names.end());
  return names;
}

// The record in the file, when it is one and is named for its bytes.
static bool ReadRecord(const std::string& dir, const std::string& name, GameRecord& out) {
  std::vector<uint8_t> bytes;
  if (!RtReadRegular(RtPathJoin(dir, name).c_str(), kRecordMaxBytes + 1, bytes)) return false;
  std::string why;
  return RecordFileName(bytes) == name && RecordRead(bytes.data(), bytes.size(), out, why);
}

// The records in a directory and the place (0-based) each belongs to,
// -1 for none.
struct Tied {
  std::vector<std::string> names;
  std::vector<GameRecord> records;
  std::vector<int> place;
};

static void TieRecords(const HighScoreTable& table, const std::string& dir, Tied& out) {
  out.names = RecordNames(dir);
  out.records.assign(out.names.size(), GameRecord{});
  std::vector<bool> readable(out.names.size());
  for (size_t i = 0; i < out.names.size(); i++) readable[i] = ReadRecord(dir, out.names[i], out.records[i]);
  out.place.assign(out.names.size(), -1);
  for (int p = 0; p < kHighScoreEntries; p++) {
    const HighScoreEntry& e = table.entry[p];
    for (size_t i = 0; i < out.names.size(); i++) {
      if (readable[i] && out.place[i] < 0 && out.records[i].total == e.score && out.records[i].name == e.name) {
        out.place[i] = p;
        break;
      }
    }
  }
}

void RecordsAttach(const HighScoreTable& table, const std::string& recordsDir, RecordsFound& out) {
  out = RecordsFound{};
  Tied tied;
  TieRecords(table, recordsDir, tied);
  for (size_t i = 0; i < tied.names.size(); i++) {
    if (tied.place[i] < 0) continue;
    out.path[tied.place[i]] = RtPathJoin(recordsDir, tied.names[i]);
    out.record[tied.place[i]] = std::move(tied.records[i]);
  }
}

std::string RecordsKeep(const HighScoreTable& table, const std::vector<uint8_t>& bytes) {
  const std::string dir = RecordsDirOf(".");
  std::string failed;
  if (!bytes.empty()) {
    const std::string path = RtPathJoin(dir, RecordFileName(bytes));
    // Synced: the record is the receipt of a score the table already holds.
    if (!RtReplaceWholeDurable(path.c_str(), bytes.data(), bytes.size())) {
      failed = "record " + path + " not written: " + strerror(errno);
    }
  }
  Tied tied;
  TieRecords(table, dir, tied);
  for (size_t i = 0; i < tied.names.size(); i++) {
    if (tied.place[i] >= 0) continue;
    const std::string path = RtPathJoin(dir, tied.names[i]);
    if (!RtRemoveFile(path.c_str()) && failed.empty()) {
      failed = "record " + path + " not removed: " + strerror(errno);
    }
  }
  return failed;
}
