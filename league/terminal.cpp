// Other BBSes' texts made safe for the sysop's terminal.
#include "league/terminal.h"

#include <algorithm>

#include "console/html.h"
#include "text/text.h"

std::string LeagueTerminalText(const std::string& cp437) {
  std::string out;
  size_t from = 0;
  while (from < cp437.size()) {
    size_t end = cp437.find("\r\n", from);
    if (end == std::string::npos) end = cp437.size();
    std::string line;
    for (size_t i = from; i < end; i++) {
      if (!TextIsControl(static_cast<uint8_t>(cp437[i]))) line += cp437[i];
    }
    out += ConsoleUtf8(reinterpret_cast<const uint8_t*>(line.data()), line.size()) + "\n";
    from = end + 2;
  }
  return out;
}

std::string LeagueTerminalMember(const LeagueRosterMember& member, const std::string& heard) {
  const Text30 bbs = TextPrintable(member.bbs);
  std::string address = LeagueAddressText(member.address);
  address.resize(std::max<size_t>(address.size(), 16), ' ');
  return "  " + address + " " + ConsoleUtf8(bbs.ch, bbs.len) +
         std::string(static_cast<size_t>(Text30::Capacity() - bbs.len), ' ') + " " + LeagueTerminalText(heard);
}
