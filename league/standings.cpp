// The standings and their files.
#include "league/standings.h"

#include <algorithm>
#include <cstdio>

#include <sodium.h>

#include "console/html.h"
#include "text/codes.h"
#include "game/record.h"
#include "game/replay.h"
#include "sys/dir.h"
#include "sys/fileops.h"
#include "tools/cast.h"
#include "tools/checker.h"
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

// The first place's game as an asciicast for the page's player, from its
// record among the league's games (league-games/ in dir), its screens
// dir's; empty when there is no such game that holds.
static std::string FirstGameCast(const LeagueStandings& s, const std::string& dir) {
  const LeagueStandingsEntry& first = s.entry[0];
  if (first.score <= 0 || first.record == Digest{}) return "";
  char hex[kDigestHexLength + 1];
  DigestHex(first.record, hex);
  const std::string games = RtPathJoin(dir, kCheckLeagueGames);
  GameRecord record;
  if (ReplayFile(RtPathJoin(games, std::string(hex) + kRecordSuffix), games, record).fault != kReplayHolds) return "";
  std::string cast;
  return CastGame(record, games, dir, cast) ? cast : "";
}

// The player's colours: the PC's sixteen, as the page's pictures show
// them, the bright ones for bold as a PC shows them.
static std::string PlayerTheme() {
  std::string css = ".asciinema-player-theme-tazvik{--term-color-foreground:#AAAAAA;--term-color-background:#000000";
  for (int i = 0; i < 16; i++) {
    char colour[16];
    // ANSI colour i is the PC colour kPcToAnsi[i]: the table is its own inverse.
    snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(kHtmlPalette[kPcToAnsi[i % 8] + (i / 8) * 8]));
    css += ";--term-color-" + std::to_string(i) + ":" + colour;
  }
  return css + "}";
}

// The page's player: the first place's game in the page itself, as a
// data URL, played by asciinema-player from the two files installed
// beside the page (none there: no player); nothing is fetched from
// elsewhere. The head's part (its style) into head.
static std::string Player(const LeagueStandings& s, const std::string& dir, std::string& head) {
  // Only where the player lies beside the page: a page never names a file
  // that is not there.
  for (const char* file : {kLeaguePlayerScript, kLeaguePlayerStyle}) {
    if (RtPathKindOf(RtPathJoin(dir, file).c_str()) != kRtPathFile) return "";
  }
  const std::string cast = FirstGameCast(s, dir);
  if (cast.empty()) return "";
  std::string base64(sodium_base64_ENCODED_LEN(cast.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(base64.data(), base64.size(), reinterpret_cast<const unsigned char*>(cast.data()), cast.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  base64.resize(base64.size() - 1);  // its NUL
  head = "<link rel=\"stylesheet\" href=\"" + std::string(kLeaguePlayerStyle) + "\">\n<style>" + PlayerTheme() +
         "</style>\n";
  const LeagueStandingsEntry& first = s.entry[0];
  return "<h2>The first place's game</h2>\n<p>" + HtmlText(first.name) + " of " + HtmlText(first.bbs) + ", " +
         std::to_string(first.score) + ", as it was played.</p>\n<div id=\"game\"></div>\n<script src=\"" +
         kLeaguePlayerScript + "\"></script>\n<script>\nAsciinemaPlayer.create(\"data:text/plain;base64," + base64 +
         "\", document.getElementById(\"game\"), {cols: 80, rows: 25, preload: true, autoPlay: true, "
         "boldIsBright: true, theme: \"tazvik\", terminalFontFamily: \"'DejaVu Sans Mono', 'Liberation Mono', "
         "monospace\"});\n</script>\n";
}

static std::string Html(const LeagueStandings& s, const ConsoleSnapshot& shot, const std::string& dir) {
  std::string title = Title(s), head;
  const std::string player = Player(s, dir, head);
  std::string out = ConsoleHtmlPageStart(title, head) + "<h1>" + ConsoleHtmlEscape(title) + "</h1>\n" +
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
  out += "</table>\n";
  if (s.championSeason > 0) {
    out += "<p>Champion of season " + std::to_string(s.championSeason) + ": " + HtmlText(s.champion.name) + " of " +
           HtmlText(s.champion.bbs) + ", " + std::to_string(s.champion.score) + "</p>\n";
  }
  return out + player + ConsoleHtmlPageEnd();
}

void LeagueStandingsRender(const LeagueStandings& s, const std::string& dir, LeagueStandingsFiles& files) {
  ConsoleSnapshot shot;
  Picture(s, dir, shot);
  files = LeagueStandingsFiles{Ans(s, shot), LeagueStandingsText(s), Html(s, shot, dir), LeagueTableData(s)};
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
