// The high-score reader over any file content, then placing a total.
//
// Checked: the reader either gives a table or reports a malformed score,
// and agrees with an unbuffered model of the file format on which; the
// table's names hold at most 30 characters, comments at most 80, neither
// a CR; a total's place is right against its neighbours, and inserting it
// keeps the other entries in order.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "game/highscore.h"
#include "sys/textfile.h"

static RtFile File;

template <int Cap>
static bool SameText(const TextN<Cap>& text, const uint8_t* bytes, int count) {
  return text.len == count && memcmp(text.ch, bytes, static_cast<size_t>(count)) == 0;
}

template <int Cap>
static bool HasCr(const TextN<Cap>& text) {
  return memchr(text.ch, '\r', text.len) != nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HighScoreTable table;
  RtOpenMemory(File, data, size);
  bool ok = HighScoreRead(File, table);

  // The model: the same entries, or the same refusal.
  RefFile ref = RefOpen(data, size);
  bool refOk = true;
  int entries = 0;
  for (int i = 0; i < kHighScoreEntries; i++) {
    if (RefEof(ref)) break;
    int32_t score = 0;
    if (!RefReadInt(ref, score)) {
      refOk = false;
      break;
    }
    const HighScoreEntry& e = table.entry[i];
    uint8_t line[80];
    int nameLength = RefEof(ref) ? 0 : RefReadLine(ref, line, 30);
    if (ok) FUZZ_CHECK(e.score == score && SameText(e.name, line, nameLength));
    int commentLength = RefEof(ref) ? 0 : RefReadLine(ref, line, 80);
    if (ok) FUZZ_CHECK(SameText(e.comment, line, commentLength));
    entries++;
  }
  FUZZ_CHECK(ok == refOk);
  if (!ok) return 0;

  for (int i = 0; i < kHighScoreEntries; i++) {
    const HighScoreEntry& e = table.entry[i];
    FUZZ_CHECK(e.name.len <= 30 && e.comment.len <= 80);
    FUZZ_CHECK(!HasCr(e.name) && !HasCr(e.comment));
    if (i >= entries) FUZZ_CHECK(e.score == 0 && e.name.len == 0 && e.comment.len == 0);
  }

  // A total taken from the input's last bytes.
  int32_t total = 0;
  if (size >= 4) memcpy(&total, data + size - 4, 4);
  int place = HighScorePlace(table, total);
  FUZZ_CHECK(place >= 1 && place <= kHighScoreNoPlace);
  if (place <= kHighScoreEntries) FUZZ_CHECK(table.entry[place - 1].score < total);
  if (place > 1) FUZZ_CHECK(table.entry[place - 2].score >= total);
  if (place <= kHighScoreEntries) {
    static HighScoreTable before;
    before = table;
    HighScoreInsert(table, place, total, Text30("name"));
    for (int i = 1; i <= kHighScoreEntries; i++) {
      const HighScoreEntry& now = table.entry[i - 1];
      if (i < place) {
        FUZZ_CHECK(now.score == before.entry[i - 1].score && now.name == before.entry[i - 1].name);
      } else if (i == place) {
        FUZZ_CHECK(now.score == total && now.name == "name" && now.comment.len == 0);
      } else {
        const HighScoreEntry& moved = before.entry[i - 2];
        FUZZ_CHECK(now.score == moved.score && now.name == moved.name && now.comment == moved.comment);
      }
    }
  }
  return 0;
}
