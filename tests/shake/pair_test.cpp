/*
 * Checks how places, which may hold a name, are matched with a list of device names: first the
 * clean-up of a name, then a table of whole pairings.
 */
#include <gtest/gtest.h>

#include "shake/pair.h"

namespace {

using shake::pair;
using Places = std::vector<std::optional<std::string>>;
using Devices = std::vector<std::string>;
using Pairs = std::vector<std::optional<size_t>>;

TEST(Pair, NamesAreTrimmedAndLowerCased) {
  EXPECT_EQ(shake::pairing_name("  Xbox Wireless\t"), "xbox wireless");
  EXPECT_EQ(shake::pairing_name("\u00a0ÉCLAIR PAD\u2003"), "éclair pad");  // Unicode spaces and case
  EXPECT_EQ(shake::pairing_name(""), "");
}

TEST(Pair, Table) {
  struct Row {
    const char* what;
    Places places;
    Devices devices;
    // One entry for each place: the index of its device, or nullopt for none.
    Pairs expected;
  };
  // In the third row "Pad" is also part of device 0's name, "Pad Pro", yet it gets device 1: equal
  // names are settled for all places before partial ones, giving {1, 0}.
  const Row rows[] = {
      {"case and a trailing blank: first pass", {"Box Pad"}, {"Other", "box pad "}, {1}},
      {"a part of the name: second pass", {"Box Wireless Pad"}, {"Wheel", "Wireless"}, {1}},
      {"equal names win over overlapping ones",
       {"Pad", "Pad Pro"},
       {"Pad Pro", "Pad"},
       {1, 0}},
      {"one named place and one device pair whatever their names", {"Alpha"}, {"Omega"}, {0}},
      {"two places and one unrelated device stay apart", {"Alpha", "Beta"}, {"Omega"}, {std::nullopt, std::nullopt}},
      {"free places take nothing and do not count", {std::nullopt, "Alpha"}, {"Omega"}, {std::nullopt, 0}},
      {"each device goes once, in list order", {"Pad", "Pad"}, {"pad", "PAD", "pad"}, {0, 1}},
      {"an empty name overlaps nothing", {""}, {"Pad", "Other"}, {std::nullopt}},
      {"no devices", {"Pad"}, {}, {std::nullopt}},
  };
  for (const auto& row : rows) EXPECT_EQ(pair(row.places, row.devices), row.expected) << row.what;
}

}  // namespace
