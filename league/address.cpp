// FTN addresses.
#include "league/address.h"

// Reads decimal digits at pos into value (at most 32767); false when
// there are none or the number is too big.
static bool Number(const std::string& text, size_t& pos, uint16_t& value) {
  size_t start = pos;
  uint32_t n = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    n = n * 10 + static_cast<uint32_t>(text[pos] - '0');
    if (n > 32767) return false;
    pos++;
  }
  value = static_cast<uint16_t>(n);
  return pos > start && pos - start <= 5;
}

static bool Expect(const std::string& text, size_t& pos, char ch) {
  if (pos >= text.size() || text[pos] != ch) return false;
  pos++;
  return true;
}

bool LeagueAddressParse(const std::string& text, LeagueAddress& out) {
  LeagueAddress a;
  size_t pos = 0;
  if (!Number(text, pos, a.zone) || !Expect(text, pos, ':') || !Number(text, pos, a.net) ||
      !Expect(text, pos, '/') || !Number(text, pos, a.node)) {
    return false;
  }
  if (pos < text.size() && (!Expect(text, pos, '.') || !Number(text, pos, a.point))) return false;
  if (pos != text.size() || a.zone == 0) return false;
  out = a;
  return true;
}

std::string LeagueAddressText(const LeagueAddress& a) {
  std::string s = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  return a.point ? s + "." + std::to_string(a.point) : s;
}

std::string LeagueAddressFileName(const LeagueAddress& a) {
  return std::to_string(a.zone) + "-" + std::to_string(a.net) + "-" + std::to_string(a.node) + "-" +
         std::to_string(a.point);
}

int LeagueAddressCompare(const LeagueAddress& a, const LeagueAddress& b) {
  const uint16_t x[4] = {a.zone, a.net, a.node, a.point};
  const uint16_t y[4] = {b.zone, b.net, b.node, b.point};
  for (int i = 0; i < 4; i++) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}
