// Entries judged by their records.
#include "league/judge.h"

#include "sys/digest.h"

static const char kLeagueWhere[] = "the league's levels";

bool LeagueLevelsOfBytes(const std::vector<std::vector<uint8_t>>& bytes, LeagueLevels& out, std::string& why) {
  out = LeagueLevels{};
  out.replay.where = kLeagueWhere;
  for (size_t i = 0; i < bytes.size(); i++) {
    ReplayLevelFile level;
    if (!ReplayLevelOfBytes(bytes[i].data(), bytes[i].size(), level)) {
      why = "Tazvik." + std::to_string(i + 1) + " of the league's levels is no level a game could play";
      return false;
    }
    level.file = static_cast<int16_t>(i + 1);
    out.replay.files.push_back(level);
  }
  out.bytes = bytes;
  return true;
}

bool LeagueLevelsOfDir(const std::string& dir, LeagueLevels& out, std::string& why) {
  out = LeagueLevels{};
  if (!ReplayLevelsOfDir(dir, out.replay, &out.bytes)) {
    why = dir + "/Tazvik.1: missing, or no level a game could play";
    return false;
  }
  out.replay.where = kLeagueWhere;
  if (out.bytes.size() > static_cast<size_t>(kLeagueMaxLevels)) {
    why = dir + ": " + std::to_string(out.bytes.size()) + " levels, more than a bundle carries (" +
          std::to_string(kLeagueMaxLevels) + ")";
    return false;
  }
  for (size_t i = 0; i < out.bytes.size(); i++) {
    if (out.bytes[i].size() > kLeagueLevelMaxBytes) {
      why = dir + "/Tazvik." + std::to_string(i + 1) + ": " + std::to_string(out.bytes[i].size()) +
            " bytes, more than a bundle carries (" + std::to_string(kLeagueLevelMaxBytes) + ")";
      return false;
    }
  }
  return true;
}

bool LeagueLevelsSame(const LeagueLevels& a, const LeagueLevels& b) { return a.bytes == b.bytes; }

std::string LeagueLevelsDiffer(const std::string& dir, const LeagueLevels& league) {
  ReplayLevels here;
  ReplayLevelsOfDir(dir, here);
  return ReplayLevelsPart(here, league.replay, "the league");
}

void LeagueGameCheck(const std::vector<uint8_t>& bytes, const LeagueLevels& levels, LeagueGame& out) {
  out = LeagueGame{};
  if (bytes.size() > kLeagueRecordMaxBytes) {
    out.why = "a record of " + std::to_string(bytes.size()) + " bytes, longer than the league carries (" +
              std::to_string(kLeagueRecordMaxBytes) + ")";
    return;
  }
  std::string why;
  if (!RecordRead(bytes.data(), bytes.size(), out.record, why)) {
    out.why = "not a record: " + why;
    return;
  }
  out.read = true;
  out.replay = ReplayRecordOn(out.record, levels.replay);
  out.why = out.replay.why;
  RecordGameIdentity(out.record, out.identity);
}

static std::string Shown(const Text30& name) {
  const Text30 printable = TextPrintable(name);
  return std::string(reinterpret_cast<const char*>(printable.ch), printable.len);
}

LeagueVerdict LeagueJudgeEntry(const LeagueEntry& entry, const LeagueGame* game, int64_t seasonStart,
                               std::string& why) {
  why.clear();
  if (entry.record == Digest{}) return kLeagueVerdictNoRecord;
  if (game == nullptr) return kLeagueVerdictAwaited;
  why = game->why;
  if (!game->read) return kLeagueVerdictMalformed;
  switch (game->replay.fault) {
    case kReplayHolds: break;
    case kReplayLevelFile: return kLeagueVerdictOtherLevels;
    case kReplayElapsed: return kLeagueVerdictTooFast;
    case kReplayMalformed:
    case kReplayPace:
    case kReplayMoves:
    case kReplayPoints:
    case kReplayBonus:
    case kReplayTotal: return kLeagueVerdictDeparts;
  }
  const GameRecord& r = game->record;
  if (r.total != entry.score || !(r.name == entry.name)) {
    why = "its record re-plays to " + std::to_string(r.total) + " by " + Shown(r.name);
    return kLeagueVerdictOtherScore;
  }
  if (r.endUtc != entry.ended) {
    why = "the end time " + std::to_string(entry.ended) + " is not its record's (" + std::to_string(r.endUtc) + ")";
    return kLeagueVerdictOtherEnd;
  }
  if (r.endUtc < seasonStart) {
    why = "the game ended at " + std::to_string(r.endUtc) + ", before the season began at " +
          std::to_string(seasonStart);
    return kLeagueVerdictBeforeSeason;
  }
  return kLeagueVerdictTaken;
}

const char* LeagueVerdictText(LeagueVerdict verdict) {
  switch (verdict) {
    case kLeagueVerdictNoRecord: return "no record";
    case kLeagueVerdictAwaited: return "its record not there yet";
    case kLeagueVerdictTaken: return "taken";
    case kLeagueVerdictOtherScore: return "a record of another score";
    case kLeagueVerdictOtherLevels: return "a record for other levels";
    case kLeagueVerdictTooFast: return "an elapsed time below the minimum";
    case kLeagueVerdictDeparts: return "a record that does not re-play";
    case kLeagueVerdictOtherEnd: return "an end time not its record's";
    case kLeagueVerdictBeforeSeason: return "a game from before the season";
    case kLeagueVerdictClaimed: return "a game claimed before";
    case kLeagueVerdictMalformed: return "no record the league carries";
  }
  return "an unknown verdict";
}

bool LeagueVerdictFinal(LeagueVerdict verdict) { return verdict != kLeagueVerdictAwaited; }
