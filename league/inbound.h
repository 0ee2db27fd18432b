// The league's packets among the files a mailer left in its secure
// inbound, which other doors and the mail tosser share: only names ending
// in ".tzl" that start with the caller's prefix, and the copies the mailer
// makes of a second file by the same name ("NAME.tzl.1", "NAME.tzl.2").
// Everything else is left alone.
#pragma once
#include <string>
#include <vector>

struct LeagueInboundPacket {
  std::string path;  // dir/name as found
  std::string name;  // the packet's own name, without the copy number
  int copy = 0;      // 0 for NAME, n for NAME.n
};

// True when a file of that name in the inbound is one of ours.
bool LeagueInboundIsPacket(const std::string& fileName, const std::string& prefix, std::string& name, int& copy);
// The packets in dir, by name and then copy; empty when dir cannot be read.
std::vector<LeagueInboundPacket> LeagueInboundList(const std::string& dir, const std::string& prefix);
