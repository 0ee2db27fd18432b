// This BBS's table and its records, as the league sends them.
#include "league/own.h"

#include <set>

#include "game/highscore.h"
#include "game/records.h"
#include "league/log.h"
#include "sys/fileops.h"
#include "sys/path.h"

bool LeagueOwnTable(const LeagueConfig& config, LeagueScores& own, LeagueRecordMap& records) {
  HighScoreTable table;
  if (!HighScoreLoadFrom(config.doorDir.c_str(), table)) return false;
  RecordsFound found;
  RecordsAttach(table, RecordsDirOf(config.doorDir), found);
  for (int place = 0; place < kHighScoreEntries; place++) {
    const HighScoreEntry& e = table.entry[place];
    if (e.score <= 0 || own.count >= kLeagueEntries) continue;
    // The door never writes one, but a sysop's editor can: every BBS
    // would refuse the packet, so the name goes out printable.
    const std::string where = RtPathJoin(config.doorDir, "Tazvik.HiS") + " place " + std::to_string(place + 1);
    if (TextHasControl(e.name)) LeagueLog(config, where + ": control bytes in the name, sent as blanks");
    LeagueEntry entry{e.score, TextPrintable(e.name), {}, 0};
    std::vector<uint8_t> bytes;
    if (!found.path[place].empty() && RtReadRegular(found.path[place].c_str(), kLeagueRecordMaxBytes + 1, bytes)) {
      if (bytes.size() > kLeagueRecordMaxBytes) {
        LeagueLog(config, where + ": its game's record is longer than the league carries (" +
                              std::to_string(kLeagueRecordMaxBytes) + " bytes): sent without it");
      } else {
        DigestOf(bytes.data(), bytes.size(), entry.record);
        entry.ended = found.record[place].endUtc;
        records[entry.record] = std::move(bytes);
      }
    }
    own.entry[own.count++] = entry;
  }
  return true;
}

std::vector<std::vector<uint8_t>> LeagueOwnToSend(const LeagueScores& own, const LeagueRecordMap& records,
                                                  const LeagueHeld* shown, bool awaitedOnly) {
  std::set<Digest> judged, awaited;
  for (int i = 0; shown != nullptr && i < shown->scores.count; i++) {
    const Digest& d = shown->scores.entry[i].record;
    if (shown->verdict[i] == kLeagueVerdictAwaited) awaited.insert(d);
    if (LeagueVerdictFinal(shown->verdict[i]) && shown->verdict[i] != kLeagueVerdictNoRecord) judged.insert(d);
  }
  std::vector<std::vector<uint8_t>> out;
  std::set<Digest> sent;
  for (int i = 0; i < own.count; i++) {
    const Digest& d = own.entry[i].record;
    auto record = records.find(d);
    if (record == records.end() || judged.count(d) || sent.count(d)) continue;
    if (awaitedOnly && !awaited.count(d)) continue;
    sent.insert(d);
    out.push_back(record->second);
  }
  return out;
}
