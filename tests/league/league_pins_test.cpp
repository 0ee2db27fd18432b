// The pins file: what a pass writes it reads back, key and sequence for
// every address; a file that is not one of ours is a fault naming its
// line, never a silent loss of the pins (that would let the next bundle
// swap a key); a missing one holds none.
#include <gtest/gtest.h>

#include <cstring>

#include "league/pins.h"
#include "tests/support/harness.h"
#include "tests/support/league.h"

namespace {

// Both tests go through real files in a temporary directory: one writes pins from a state and
// reads them into an empty one, the other feeds the reader broken text and checks the refusal, its
// message and that no pin was kept. The last two addresses differ only in their final part, so a
// pin filed under less than the whole address would collide.
const LeagueAddress kHub{77, 1, 1, 0}, kB{77, 1, 3, 0}, kPoint{77, 1, 3, 7};

TEST(LeagueTrust, PinsComeBackAsTheyWereWritten) {
  TempDir dir;
  const std::string path = dir.path + "/keys.ini";
  LeagueState state;
  const LeagueKeyPair a = SeededKeys(1), b = SeededKeys(2);
  LeagueStateTrust(state, kHub, a.publicKey);
  // The two ends of the sequence's range, 0 here and the maximum below, must survive being written
  // as text.
  state.pins[kHub].sequence = 0;
  LeagueStateTrust(state, kB, b.publicKey);
  state.pins[kB].sequence = kLeagueSequenceMax;
  LeagueStateTrust(state, kPoint, b.publicKey);
  state.pins[kPoint].sequence = 1829139258;
  ASSERT_TRUE(LeaguePinsWrite(path, state));
  LeagueState back;
  std::string fault;
  ASSERT_TRUE(LeaguePinsRead(path, back, fault)) << fault;
  ASSERT_EQ(back.pins.size(), 3u);
  for (const auto& [address, pin] : state.pins) {
    // Asserted first because at() throws on an absent address; with the size checked above, this
    // also rules out extra pins.
    ASSERT_EQ(back.pins.count(address), 1u) << LeagueAddressText(address);
    EXPECT_EQ(back.pins.at(address).sequence, pin.sequence) << LeagueAddressText(address);
    EXPECT_EQ(memcmp(back.pins.at(address).key, pin.key, kLeagueKeyBytes), 0) << LeagueAddressText(address);
  }
  LeagueState none;
  EXPECT_TRUE(LeaguePinsRead(dir.path + "/missing.ini", none, fault)) << fault;
  EXPECT_TRUE(none.pins.empty());
}

TEST(LeagueTrust, AFileNotOursIsAFault) {
  const std::string key = "key = " + LeagueKeyText(SeededKeys(1).publicKey) + "\n";
  struct Case {
    const char* label;
    std::string text;
    // A fragment looked for within the message, so a case may leave out the file name and line, as
    // the one past 2^64 does.
    const char* fault;
  } cases[] = {
      {"a key cut short", "[77:1/3]\nkey = 00ff\n", "keys.ini:2: key: not 64 hexadecimal digits"},
      {"not an address", "[nowhere]\n" + key, "keys.ini:2: [nowhere] is not an address"},
      {"no key", "[77:1/3]\nsequence = 5\n", "keys.ini: [77:1/3] has no key"},
      {"an unknown field", "[77:1/3]\n" + key + "colour = red\n", "keys.ini:3: unknown field \"colour\""},
      {"a key twice", "[77:1/3]\n" + key + key, "keys.ini:3: \"key\" given twice"},
      {"a negative sequence", "[77:1/3]\n" + key + "sequence = -1\n", "keys.ini:3: sequence: not a number"},
      {"a sequence past 2^64", "[77:1/3]\n" + key + "sequence = 18446744073709551616\n", "sequence: not a number"},
      {"a line of no form", "[77:1/3]\n" + key + "garbage\n", "keys.ini:3: not a line of this file"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("keys.ini", c.text);
    LeagueState state;
    std::string fault;
    EXPECT_FALSE(LeaguePinsRead(dir.path + "/keys.ini", state, fault)) << c.label;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.label << ": " << fault;
    EXPECT_TRUE(state.pins.empty()) << c.label;
  }
}

}  // namespace
