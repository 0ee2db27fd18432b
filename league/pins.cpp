// keys.ini, read with inih: a section per address, its key and sequence.
#define INI_HANDLER_LINENO 1
#include "league/pins.h"

#include <ini.h>

#include <charconv>

#include "sys/dir.h"
#include "sys/wholefile.h"

struct PinsParse {
  std::string path;
  std::map<LeagueAddress, LeaguePin> pins;
  std::map<LeagueAddress, int> fields;  // key and sequence seen, as bits
  std::string fault;
};

static int OnPin(void* user, const char* section, const char* name, const char* value, int line) {
  PinsParse& p = *static_cast<PinsParse*>(user);
  if (!p.fault.empty()) return 1;
  auto fail = [&](const std::string& what) {
    p.fault = p.path + ":" + std::to_string(line) + ": " + what;
    return 1;
  };
  LeagueAddress address;
  if (!LeagueAddressParse(section, address)) return fail(std::string("[") + section + "] is not an address");
  LeaguePin& pin = p.pins[address];
  std::string n = name, v = value;
  int bit = n == "key" ? 1 : n == "sequence" ? 2 : 0;
  if (bit == 0) return fail("unknown field \"" + n + "\"");
  if (p.fields[address] & bit) return fail("\"" + n + "\" given twice");
  p.fields[address] |= bit;
  if (bit == 1 && !LeagueKeyParse(v, pin.key)) return fail("key: not 64 hexadecimal digits");
  if (bit == 2) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), pin.sequence);
    if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return fail("sequence: not a number");
  }
  return 1;
}

bool LeaguePinsRead(const std::string& path, LeagueState& state, std::string& fault) {
  if (RtPathKindOf(path.c_str()) == kRtPathNone) return true;
  PinsParse p;
  p.path = path;
  int result = ini_parse(path.c_str(), OnPin, &p);
  if (p.fault.empty() && result != 0) p.fault = path + ":" + std::to_string(result) + ": not a line of this file";
  for (const auto& [address, bits] : p.fields) {
    if (p.fault.empty() && !(bits & 1)) p.fault = path + ": [" + LeagueAddressText(address) + "] has no key";
  }
  if (!p.fault.empty()) {
    fault = p.fault;
    return false;
  }
  for (const auto& [address, pin] : p.pins) state.pins[address] = pin;
  return true;
}

bool LeaguePinsWrite(const std::string& path, const LeagueState& state) {
  std::string text =
      "; tazvik-league: every key this BBS has taken, and the highest sequence\n"
      "; taken under it. Replace a key with `tazvik-league trust`.\n";
  for (const auto& [address, pin] : state.pins) {
    text += "\n[" + LeagueAddressText(address) + "]\nkey = " + LeagueKeyText(pin.key) +
            "\nsequence = " + std::to_string(pin.sequence) + "\n";
  }
  return RtReplaceWholeDurable(path.c_str(), text.data(), text.size());
}
