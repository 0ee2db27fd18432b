// The standings line file.
#include "league/table.h"

#include "sys/textfile.h"

static void Line(std::string& out, const uint8_t* bytes, int count) {
  out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  out += "\r\n";
}

std::string LeagueTableData(const LeagueStandings& s) {
  std::string out;
  Line(out, s.league.ch, s.league.len);
  out += std::to_string(s.season) + "\r\n";
  for (const LeagueStandingsEntry& e : s.entry) {
    out += std::to_string(e.score) + "\r\n";
    Line(out, e.name.ch, e.name.len);
    Line(out, e.bbs.ch, e.bbs.len);
  }
  return out;
}

bool LeagueTableRead(const char* path, LeagueStandings& s) {
  s = LeagueStandings{};
  RtFile file;
  if (!RtOpenRead(file, path)) return false;
  s.league.len = static_cast<uint8_t>(RtReadLine(file, s.league.ch, s.league.Capacity()));
  int32_t season = 0;
  bool ok = RtReadInt(file, season) && season > 0;
  s.season = static_cast<uint32_t>(season);
  for (LeagueStandingsEntry& e : s.entry) {
    if (!ok || RtEof(file)) break;
    ok = RtReadInt(file, e.score);
    e.name.len = static_cast<uint8_t>(RtReadLine(file, e.name.ch, e.name.Capacity()));
    e.bbs.len = static_cast<uint8_t>(RtReadLine(file, e.bbs.ch, e.bbs.Capacity()));
  }
  RtClose(file);
  return ok;
}
