// The standings and their files.
#include "league/standings.h"

#include <algorithm>

#include "console/html.h"
#include "league/config.h"
#include "league/screen.h"
#include "sys/wholefile.h"
#include "sys/path.h"
#include "text/sauce.h"
#include "tools/bulletin.h"

void LeagueStandingsCompute(const LeagueState& state, LeagueStandings& out) {
  out = LeagueStandings{};
  out.league = Text20(state.league.c_str());
  out.season = state.season;
  for (const auto& [address, held] : state.held) {
    if (LeagueRosterFind(state, address) && held.scores.season == state.season) {
      out.made = std::max(out.made, held.scores.created);
    }
  }
  const std::vector<LeaguePlace> places = LeagueStandingsPlaces(state);
  for (size_t i = 0; i < places.size(); i++) {
    const LeagueEntry& e = *places[i].entry;
    out.entry[i] = LeagueStandingsEntry{e.score, TextPrintable(e.name), TextPrintable(places[i].member->bbs), e.record};
  }
  out.championSeason = state.champion.season;
  if (out.championSeason > 0) {
    out.champion = LeagueStandingsEntry{state.champion.score, TextPrintable(state.champion.name),
                                        TextPrintable(state.champion.bbs), {}};
  }
}

LeagueChampion LeagueStandingsChampion(const LeagueStandings& standings) {
  const LeagueStandingsEntry& first = standings.entry[0];
  if (first.score <= 0) return LeagueChampion{};
  return LeagueChampion{standings.season, first.score, first.name, first.bbs};
}

static std::string Title(const LeagueStandings& s) {
  const Text20 league = TextPrintable(s.league);
  return "Tazvik league " + std::string(reinterpret_cast<const char*>(league.ch), league.len) + ", season " +
         std::to_string(s.season);
}

template <int C>
static std::string HtmlText(const TextN<C>& text) {
  const TextN<C> shown = TextPrintable(text);
  return ConsoleHtmlEscape(ConsoleUtf8(shown.ch, shown.len));
}

std::string LeagueStandingsText(const LeagueStandings& s) {
  std::string out = Title(s) + "\r\n\r\n";
  for (int i = 0; i < kLeaguePlaces; i++) {
    const LeagueStandingsEntry& e = s.entry[i];
    std::string line = BulletinEntryLine(i + 1, e.score, e.name);
    if (!e.bbs.Empty()) {
      line.resize(3 + 11 + 2 + 30, ' ');
      line += "  " + BulletinPlain(e.bbs.ch, e.bbs.len);
    }
    out += line + "\r\n";
  }
  if (s.championSeason > 0) {
    const LeagueStandingsEntry& c = s.champion;
    out += "\r\nChampion of season " + std::to_string(s.championSeason) + ": " + BulletinPlain(c.name.ch, c.name.len) +
           " of " + BulletinPlain(c.bbs.ch, c.bbs.len) + ", " + std::to_string(c.score) + "\r\n";
  }
  return out;
}

static void Picture(const LeagueStandings& s, const std::string& dir, ConsoleSnapshot& shot) {
  BulletinScreenPicture(dir, "Tazvik.Lea", Title(s).c_str(), [&] {
    LeagueDrawEntries(s);
    LeagueDrawTitle(s);
    LeagueDrawChampion(s);
  }, shot);
}

// The standings are the whole league's, alike on every member: the
// league, not one BBS, is the record's group.
static std::string Ans(const LeagueStandings& s, const ConsoleSnapshot& shot) {
  // Dated by the packets shown, not today: every BBS writes the same bytes.
  char date[9];
  SauceDateOf(s.made, date);
  return SauceAppendOn(BulletinAns(shot), Title(s).c_str(),
                       std::string(reinterpret_cast<const char*>(s.league.ch), s.league.len).c_str(), date);
}

static std::string Html(const LeagueStandings& s, const ConsoleSnapshot& shot) {
  std::string title = Title(s);
  std::string out = ConsoleHtmlPageStart(title) + "<h1>" + ConsoleHtmlEscape(title) + "</h1>\n" +
                    ConsoleHtmlScreen(shot, "league", "The league standings as callers see them");
  // The same list as a table, for readers and searches that cannot see the picture.
  out += "<h2>The fifteen best of the league</h2>\n<table>\n<tr><th>Place</th><th>Score</th><th>Name</th>"
         "<th>BBS</th></tr>\n";
  for (int i = 0; i < kLeaguePlaces; i++) {
    const LeagueStandingsEntry& e = s.entry[i];
    if (e.score <= 0) continue;
    out += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + std::to_string(e.score) + "</td><td>" +
           HtmlText(e.name) + "</td><td>" + HtmlText(e.bbs) + "</td></tr>\n";
  }
  return out + "</table>\n" + ConsoleHtmlPageEnd();
}

void LeagueStandingsRender(const LeagueStandings& s, const std::string& dir, LeagueStandingsFiles& files) {
  ConsoleSnapshot shot;
  Picture(s, dir, shot);
  files = LeagueStandingsFiles{Ans(s, shot), LeagueStandingsText(s), Html(s, shot), LeagueTableData(s)};
}

bool LeagueStandingsWriteSeason(const LeagueStandings& s, const std::string& dir) {
  LeagueStandingsFiles files;
  LeagueStandingsRender(s, dir, files);
  const std::string stem = RtPathJoin(dir, "Tazvik-league-S" + std::to_string(s.season));
  const std::string paths[3] = {stem + ".ans", stem + ".txt", stem + ".html"};
  const RtWholeFile set[3] = {{paths[0].c_str(), files.ans.data(), files.ans.size()},
                              {paths[1].c_str(), files.text.data(), files.text.size()},
                              {paths[2].c_str(), files.html.data(), files.html.size()}};
  return RtReplaceWholeSet(set, 3);
}

bool LeagueStandingsWriteAll(const LeagueStandings& s, const std::string& dir) {
  LeagueStandingsFiles files;
  LeagueStandingsRender(s, dir, files);
  const std::string* const bytes[] = {&files.ans, &files.text, &files.html, &files.data};
  const char* const names[] = {kLeagueAns, kLeagueText, kLeagueHtml, kLeagueDataFile};
  std::string paths[4];
  RtWholeFile set[4];
  for (int i = 0; i < 4; i++) {
    paths[i] = RtPathJoin(dir, names[i]);
    set[i] = RtWholeFile{paths[i].c_str(), bytes[i]->data(), bytes[i]->size()};
  }
  return RtReplaceWholeSet(set, 4);
}
