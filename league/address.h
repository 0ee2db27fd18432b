// FTN addresses, zone:net/node[.point] (e.g. 77:1/2, 77:1/2.3): read
// from the sysop's configuration and written back the same way. A point
// of 0 is the node itself and is never written. No domain suffix.
#pragma once
#include <string>

struct FtnAddress {
  int zone = 0;   // 1..65535
  int net = 0;    // 0..65535
  int node = 0;   // 0..65535
  int point = 0;  // 0..65535, 0: the node itself
  bool operator==(const FtnAddress&) const = default;
};

// True when text is a whole address and nothing else; out is set only then.
bool AddressParse(const std::string& text, FtnAddress& out);
// "zone:net/node" or "zone:net/node.point".
std::string AddressFormat(const FtnAddress& address);
// Orders addresses by zone, net, node, point (the standings' tie order).
bool AddressLess(const FtnAddress& a, const FtnAddress& b);
