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

struct Candidate {
  int32_t score;
  LeagueAddress address;
  int place;  // in its BBS's own table, from 1
  const LeagueEntry* entry;
  const LeagueRosterMember* member;
};

static bool Before(const Candidate& a, const Candidate& b) {
  if (a.score != b.score) return a.score > b.score;
  int byAddress = LeagueAddressCompare(a.address, b.address);
  if (byAddress != 0) return byAddress < 0;
  return a.place < b.place;
}

void LeagueStandingsCompute(const LeagueState& state, LeagueStandings& out) {
  out = LeagueStandings{};
  out.league = Text20(state.league.c_str());
  out.season = state.season;
  std::vector<Candidate> all;
  for (const auto& [address, held] : state.held) {
    const LeagueRosterMember* member = LeagueRosterFind(state, address);
    if (!member || held.scores.season != state.season) continue;
    for (int i = 0; i < held.scores.count; i++) {
      const LeagueEntry& e = held.scores.entry[i];
      if (e.score > 0) all.push_back(Candidate{e.score, address, i + 1, &e, member});
    }
    out.made = std::max(out.made, held.scores.created);
  }
  size_t shown = std::min(all.size(), static_cast<size_t>(kLeaguePlaces));
  std::partial_sort(all.begin(), all.begin() + static_cast<long>(shown), all.end(), Before);
  for (size_t i = 0; i < shown; i++) {
    out.entry[i] = LeagueStandingsEntry{all[i].score, TextPrintable(all[i].entry->name),
                                        TextPrintable(all[i].member->bbs)};
  }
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
  return out;
}

static void Picture(const LeagueStandings& s, const std::string& dir, ConsoleSnapshot& shot) {
  BulletinScreenPicture(dir, "Tazvik.Lea", Title(s).c_str(), [&] {
    LeagueDrawEntries(s);
    LeagueDrawTitle(s);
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
