// The terminfo keys the table names, each with its PC key: the key
// capabilities of the usual descriptions and the scan codes of their keys
// (function keys 13 to 24 are the shifted function keys there).
#include "keys/key_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace keys {
namespace {

TEST(TerminfoKeys, NameEveryKeyCapabilityWithItsScanCode) {
  const std::map<std::string, std::uint8_t> expected = {
      {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71}, {"kend", 79},  {"kpp", 73},
      {"knp", 81},   {"kich1", 82}, {"kdch1", 83}, {"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},
      {"kf5", 63},   {"kf6", 64},   {"kf7", 65},   {"kf8", 66},   {"kf9", 67},   {"kf10", 68},  {"kf11", 133},
      {"kf12", 134}, {"kf13", 84},  {"kf14", 85},  {"kf15", 86},  {"kf16", 87},  {"kf17", 88},  {"kf18", 89},
      {"kf19", 90},  {"kf20", 91},  {"kf21", 92},  {"kf22", 93},  {"kf23", 135}, {"kf24", 136},
  };
  std::map<std::string, std::uint8_t> named;
  for (const TerminfoKey& key : terminfoKeys()) {
    EXPECT_EQ(key.key.code, 0) << key.capability;
    EXPECT_TRUE(named.emplace(key.capability, key.key.scan).second) << key.capability << " twice";
  }
  EXPECT_EQ(named, expected);
}

}  // namespace
}  // namespace keys
