// The standings writers over any names: whatever bytes a name or a BBS
// name holds (a packet from an older program, a state file), no control
// byte of it comes out. The input is the standings: a season, the league
// id, then per place a score, the two names and a byte of its record's
// digest, then the last season's champion (a season byte, a score, the
// two names), each text a length byte and its bytes.
//
// Checked: in the .txt and the .dat the only bytes below 0x20 are their
// CR LF line ends, as many as the formats have; the .dat reads back as the
// rows written (each control byte a blank) whenever its numbers can be
// read; the .html holds no byte below 0x20 but LF; the status lines none
// but LF; the picture that the door's screen and the .ans come from shows
// each name at its place with each control byte a blank.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "fuzz/fuzz_support.h"
#include "game/areas.h"
#include "league/screen.h"
#include "league/standings.h"
#include "league/terminal.h"
#include "tools/bulletin.h"

struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  template <int C>
  TextN<C> Text() {
    int n = Byte() % (C + 1);
    TextN<C> t;
    while (n-- > 0 && pos < size) t.Append(data[pos++]);
    return t;
  }
};

static bool Control(uint8_t b) { return b < 0x20 || b == 0x7F; }

// Every byte below 0x20 or DEL is the CR of a CR LF or its LF; the count.
static size_t CrLfOnly(const std::string& s) {
  size_t ends = 0;
  for (size_t i = 0; i < s.size(); i++) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    if (b == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      ends++;
      i++;
      continue;
    }
    FUZZ_CHECK(!Control(b));
  }
  return ends;
}

static void OnlyLf(const std::string& s) {
  for (unsigned char b : s) FUZZ_CHECK(b == '\n' || !Control(b));
}

// The cells from column at on row hold the text with blanks for control
// bytes.
template <int C>
static void Shown(const ConsoleSnapshot& shot, int row, int at, const TextN<C>& text) {
  for (int i = 0; i < text.len; i++) {
    const uint8_t want = Control(text.ch[i]) ? ' ' : text.ch[i];
    FUZZ_CHECK(shot.cells[row - 1][at - 1 + i].ch == want);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  LeagueStandings s;
  s.season = in.Byte();
  s.season |= static_cast<uint32_t>(in.Byte()) << 8;
  s.league = in.Text<20>();
  for (LeagueStandingsEntry& e : s.entry) {
    e.score = in.Byte();
    e.score |= in.Byte() << 8;
    e.score |= in.Byte() << 16;
    if (in.Byte() & 1) e.score = -e.score;
    e.name = in.Text<30>();
    e.bbs = in.Text<30>();
    e.record.bytes[0] = in.Byte();
  }
  s.championSeason = in.Byte();
  s.champion.score = in.Byte() << 8 | in.Byte();
  if (in.Byte() & 1) s.champion.score = -s.champion.score;
  s.champion.name = in.Text<30>();
  s.champion.bbs = in.Text<30>();

  FUZZ_CHECK(CrLfOnly(LeagueStandingsText(s)) == 2 + kLeaguePlaces + (s.championSeason > 0 ? 2 : 0));
  const std::string dat = LeagueTableData(s);
  FUZZ_CHECK(CrLfOnly(dat) == 2 + 4 * kLeaguePlaces + 4);
  bool readable = s.season > 0 && s.champion.score >= 0;
  for (const LeagueStandingsEntry& e : s.entry) readable = readable && e.score >= 0;
  LeagueStandings back;
  const bool read = LeagueTableParse(reinterpret_cast<const uint8_t*>(dat.data()), dat.size(), back);
  FUZZ_CHECK(read == readable);
  if (read) {
    FUZZ_CHECK(LeagueTableData(back) == dat);
    for (int i = 0; i < kLeaguePlaces; i++) {
      FUZZ_CHECK(back.entry[i].score == s.entry[i].score);
      FUZZ_CHECK(back.entry[i].name == TextPrintable(s.entry[i].name));
      FUZZ_CHECK(back.entry[i].bbs == TextPrintable(s.entry[i].bbs));
      FUZZ_CHECK(back.entry[i].record == s.entry[i].record);
    }
    FUZZ_CHECK(back.championSeason == s.championSeason && back.champion.score == s.champion.score);
    FUZZ_CHECK(back.champion.name == TextPrintable(s.champion.name));
  }

  // No Tazvik.Lea here: the picture is drawn on a plain screen.
  LeagueStandingsFiles files;
  LeagueStandingsRender(s, "/nonexistent", files);
  OnlyLf(files.html);
  ConsoleSnapshot shot;
  BulletinScreenPicture("/nonexistent", "Tazvik.Lea", "fuzz", [&] {
    LeagueDrawEntries(s);
    LeagueDrawChampion(s);
  }, shot);
  for (int place = 1; place <= kLeaguePlaces; place++) {
    const LeagueStandingsEntry& e = s.entry[place - 1];
    const int row = kAreaLeagueEntries.top + place - 1;
    Shown(shot, row, kAreaLeagueNameColumn, e.name);
    Shown(shot, row, kAreaLeagueBbsColumn, e.bbs);
  }

  OnlyLf(LeagueTerminalText(LeagueStandingsText(s)));
  for (const LeagueStandingsEntry& e : s.entry) {
    LeagueRosterMember m;
    m.bbs = e.name;
    OnlyLf(LeagueTerminalMember(m, "not heard from"));
  }
  return 0;
}
