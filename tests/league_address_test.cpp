// FTN addresses as the sysop writes them in league.ini.
#include <gtest/gtest.h>

#include "league/address.h"

struct AddressCase {
  const char* text;
  bool ok;
  // Compared only when ok is true; the failing rows leave it empty.
  FtnAddress want;
};

TEST(Address, ParsesWholeAddressesOnly) {
  const AddressCase cases[] = {
      {"77:1/2", true, {77, 1, 2, 0}},
      {"77:1/2.3", true, {77, 1, 2, 3}},
      {"2:5020/1042", true, {2, 5020, 1042, 0}},
      {"65535:65535/65535.65535", true, {65535, 65535, 65535, 65535}},
      {"1:0/0", true, {1, 0, 0, 0}},
      {"77:1/2.0", true, {77, 1, 2, 0}},
      {"0:1/2", false, {}},
      {"65536:1/2", false, {}},
      {"77:1/65536", false, {}},
      {"77:1", false, {}},
      {"77/1:2", false, {}},
      {"1/2", false, {}},
      {"77:1/2.", false, {}},
      {"77:1/2@league", false, {}},
      {" 77:1/2", false, {}},
      {"77:1/2 ", false, {}},
      {"77:-1/2", false, {}},
      {"", false, {}},
  };
  for (const AddressCase& c : cases) {
    // Starts at 9:9/9.9 so that a parse which stored some fields before it failed would show.
    FtnAddress got{9, 9, 9, 9};
    EXPECT_EQ(AddressParse(c.text, got), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(got, c.want) << c.text;
    } else {
      EXPECT_EQ(got, (FtnAddress{9, 9, 9, 9})) << c.text << ": untouched on failure";
    }
  }
}

TEST(Address, FormatsWithThePointOnlyWhenThere) {
  EXPECT_EQ(AddressFormat({77, 1, 2, 0}), "77:1/2");
  EXPECT_EQ(AddressFormat({77, 1, 2, 3}), "77:1/2.3");
  FtnAddress back;
  ASSERT_TRUE(AddressParse(AddressFormat({2, 5020, 1042, 7}), back));
  EXPECT_EQ(back, (FtnAddress{2, 5020, 1042, 7}));
}

TEST(Address, OrdersByZoneNetNodePoint) {
  // In ascending order; 1:9/9.9 comes before 2:0/0 because the zone outweighs all that follows it.
  const FtnAddress sorted[] = {{1, 9, 9, 9}, {2, 0, 0, 0}, {2, 0, 1, 0}, {2, 0, 1, 1}, {2, 1, 0, 0}};
  for (size_t i = 0; i + 1 < std::size(sorted); i++) {
    EXPECT_TRUE(AddressLess(sorted[i], sorted[i + 1])) << i;
    EXPECT_FALSE(AddressLess(sorted[i + 1], sorted[i])) << i;
  }
  // An address is not less than itself, as std::sort demands of an ordering.
  EXPECT_FALSE(AddressLess(sorted[0], sorted[0]));
}
