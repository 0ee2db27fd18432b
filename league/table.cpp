// The standings line file.
#include "league/table.h"

#include "sys/textfile.h"

// The longest file an honest writer makes: the league id, the season and
// fifteen places of a score and two names, each with its CR LF.
static constexpr int kLineEnd = 2;
static constexpr int kPlaceBytes = 11 + Text30::Capacity() * 2 + static_cast<int>(kDigestHexLength) + 4 * kLineEnd;
static constexpr int kMaxBytes = Text20::Capacity() + 10 + kLineEnd + kLeaguePlaces * kPlaceBytes + 10 + kLineEnd +
                                 kPlaceBytes + 2 * kLineEnd;
static constexpr int kPlaceLines = 4;
static constexpr int kLines = 2 + kPlaceLines * kLeaguePlaces + 4;
static constexpr int kChampionAt = 2 + kPlaceLines * kLeaguePlaces;

template <int C>
static void Line(std::string& out, const TextN<C>& text) {
  const TextN<C> shown = TextPrintable(text);
  out.append(reinterpret_cast<const char*>(shown.ch), shown.len);
  out += "\r\n";
}

static std::string RecordLine(const Digest& record) {
  if (record == Digest{}) return "\r\n";
  char hex[kDigestHexLength + 1];
  DigestHex(record, hex);
  return std::string(hex) + "\r\n";
}

std::string LeagueTableData(const LeagueStandings& s) {
  std::string out;
  Line(out, s.league);
  out += std::to_string(s.season) + "\r\n";
  for (const LeagueStandingsEntry& e : s.entry) {
    out += std::to_string(e.score) + "\r\n";
    Line(out, e.name);
    Line(out, e.bbs);
    out += RecordLine(e.record);
  }
  out += std::to_string(s.championSeason) + "\r\n" + std::to_string(s.champion.score) + "\r\n";
  Line(out, s.champion.name);
  Line(out, s.champion.bbs);
  return out;
}

// The file cut into its lines: each ends in CR LF and holds no control
// byte, so no byte of a name can make a line of its own.
struct TableLines {
  const uint8_t* start[kLines];
  int len[kLines];
};

static bool SplitLines(const uint8_t* bytes, int count, TableLines& lines) {
  int line = 0, from = 0;
  for (int i = 0; i < count; i++) {
    if (bytes[i] == '\r' && i + 1 < count && bytes[i + 1] == '\n') {
      if (line == kLines) return false;
      lines.start[line] = bytes + from;
      lines.len[line++] = i - from;
      from = ++i + 1;
    } else if (TextIsControl(bytes[i])) {
      return false;
    }
  }
  return line == kLines && from == count;
}

template <int C>
static bool TextLine(const TableLines& lines, int n, TextN<C>& out) {
  if (lines.len[n] > C) return false;
  out = TextN<C>(lines.start[n], lines.len[n]);
  return true;
}

// Digits only, as the writer puts them.
static bool NumberLine(const TableLines& lines, int n, int32_t& value) {
  if (lines.len[n] == 0 || lines.len[n] > 10) return false;
  for (int i = 0; i < lines.len[n]; i++) {
    if (lines.start[n][i] < '0' || lines.start[n][i] > '9') return false;
  }
  int errorPos = 0;
  return TextToInt32(lines.start[n], lines.len[n], value, errorPos);
}

bool LeagueTableRead(const char* path, LeagueStandings& s) {
  s = LeagueStandings{};
  RtFile file;
  if (!RtOpenRead(file, path)) return false;
  uint8_t bytes[kMaxBytes + 1];
  const int count = RtReadBlock(file, bytes, sizeof bytes);
  RtClose(file);
  return LeagueTableParse(bytes, static_cast<size_t>(count), s);
}

// Empty, or a digest as the writer puts it: 64 lower-case hexadecimal digits.
static bool RecordLineOf(const TableLines& lines, int n, Digest& record) {
  record = Digest{};
  if (lines.len[n] == 0) return true;
  for (int i = 0; i < lines.len[n]; i++) {
    const uint8_t c = lines.start[n][i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return DigestParseHex(reinterpret_cast<const char*>(lines.start[n]), static_cast<size_t>(lines.len[n]), record);
}

bool LeagueTableParse(const uint8_t* bytes, size_t count, LeagueStandings& s) {
  s = LeagueStandings{};
  TableLines lines;
  if (count > kMaxBytes || !SplitLines(bytes, static_cast<int>(count), lines)) return false;
  int32_t season = 0, championSeason = 0;
  bool ok = TextLine(lines, 0, s.league) && NumberLine(lines, 1, season) && season > 0;
  s.season = static_cast<uint32_t>(season);
  for (int place = 0; ok && place < kLeaguePlaces; place++) {
    LeagueStandingsEntry& e = s.entry[place];
    const int at = 2 + kPlaceLines * place;
    ok = NumberLine(lines, at, e.score) && TextLine(lines, at + 1, e.name) && TextLine(lines, at + 2, e.bbs) &&
         RecordLineOf(lines, at + 3, e.record);
  }
  ok = ok && NumberLine(lines, kChampionAt, championSeason) && NumberLine(lines, kChampionAt + 1, s.champion.score) &&
       TextLine(lines, kChampionAt + 2, s.champion.name) && TextLine(lines, kChampionAt + 3, s.champion.bbs);
  s.championSeason = static_cast<uint32_t>(championSeason);
  if (!ok) s = LeagueStandings{};
  return ok;
}
