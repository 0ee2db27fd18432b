// FTN addresses read and written.
#include "league/address.h"

#include <tuple>

// Reads decimal digits at `at` up to 65535; false when there are none or
// the number is too big. Leading zeros are taken as written by hand.
static bool Number(const std::string& text, size_t& at, int& value) {
  size_t start = at;
  long v = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    v = v * 10 + (text[at] - '0');
    if (v > 65535) return false;
    at++;
  }
  value = static_cast<int>(v);
  return at > start;
}

static bool Expect(const std::string& text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  at++;
  return true;
}

bool AddressParse(const std::string& text, FtnAddress& out) {
  FtnAddress a;
  size_t at = 0;
  if (!Number(text, at, a.zone) || !Expect(text, at, ':') || !Number(text, at, a.net) || !Expect(text, at, '/') ||
      !Number(text, at, a.node))
    return false;
  if (at < text.size() && (!Expect(text, at, '.') || !Number(text, at, a.point))) return false;
  if (at != text.size() || a.zone == 0) return false;
  out = a;
  return true;
}

std::string AddressFormat(const FtnAddress& a) {
  std::string s = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) s += "." + std::to_string(a.point);
  return s;
}

bool AddressLess(const FtnAddress& a, const FtnAddress& b) {
  return std::tie(a.zone, a.net, a.node, a.point) < std::tie(b.zone, b.net, b.node, b.point);
}
