// FTN addresses "zone:net/node[.point]", as the league names its BBSes:
// parsed strictly (no domain, no blanks), compared in one fixed order
// (zone, net, node, point) that the standings break ties by.
#pragma once
#include <cstdint>
#include <string>

struct LeagueAddress {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
};

// False unless the whole text is an address; zone 1-32767, net and node
// 0-32767, point 0-32767.
bool LeagueAddressParse(const std::string& text, LeagueAddress& out);
// "77:1/2", or "77:1/2.3" for a point.
std::string LeagueAddressText(const LeagueAddress& a);
// "77-1-2-0": the address in a file name.
std::string LeagueAddressFileName(const LeagueAddress& a);
// Negative, zero or positive, in the fixed order.
int LeagueAddressCompare(const LeagueAddress& a, const LeagueAddress& b);
inline bool operator==(const LeagueAddress& a, const LeagueAddress& b) { return LeagueAddressCompare(a, b) == 0; }
inline bool operator<(const LeagueAddress& a, const LeagueAddress& b) { return LeagueAddressCompare(a, b) < 0; }
