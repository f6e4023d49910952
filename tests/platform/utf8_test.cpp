#include "platform/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

struct DecodeCase {
  const char* what;
  std::string text;
  Utf8Step::Kind kind;
  char32_t character;
  std::size_t length;
};

class Decodes : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decodes, TheFirstCharacter) {
  const DecodeCase& c = GetParam();
  const Utf8Step step = decodeUtf8(c.text);
  EXPECT_EQ(step.kind, c.kind) << c.what;
  if (c.kind == Utf8Step::Kind::Character) {
    EXPECT_EQ(step.character, c.character) << c.what;
  }
  EXPECT_EQ(step.length, c.length) << c.what;
}

using enum Utf8Step::Kind;
INSTANTIATE_TEST_SUITE_P(Cases, Decodes,
                         testing::Values(DecodeCase{"ASCII", "Ax", Character, U'A', 1},
                                         DecodeCase{"two bytes", "\xc3\xa9x", Character, U'é', 2},
                                         DecodeCase{"three bytes", "\xe2\x95\x90", Character, U'═', 3},
                                         DecodeCase{"four bytes", "\xf0\x9f\x98\x80", Character, U'\U0001F600', 4},
                                         DecodeCase{"a stray continuation byte", "\x80", Invalid, 0, 1},
                                         DecodeCase{"an over-long form", "\xc0\xaf", Invalid, 0, 1},
                                         DecodeCase{"an over-long three-byte form", "\xe0\x80\xaf", Invalid, 0, 1},
                                         DecodeCase{"a surrogate", "\xed\xa0\x80", Invalid, 0, 1},
                                         DecodeCase{"past U+10FFFF", "\xf4\x90\x80\x80", Invalid, 0, 1},
                                         DecodeCase{"a lead byte followed by no continuation", "\xc3x", Invalid, 0, 1},
                                         DecodeCase{"cut off after its lead byte", "\xe2", CutOff, 0, 1},
                                         DecodeCase{"cut off after two of four", "\xf0\x9f", CutOff, 0, 1}));

}  // namespace
}  // namespace console
