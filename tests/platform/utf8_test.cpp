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

// Names the case where gtest prints it.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.what; }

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

// What a text for people keeps: every well-formed character but a control
// one. ESC, BEL, CR, DEL and CSI of C1 would each let quoted outside text
// drive the terminal; each byte that is not UTF-8 is one ?.
TEST(WithoutControls, KeepsTheLineEndTheTabAndEveryPrintableCharacterOnly) {
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {"Erreur 6\tau cpt-pgm : 309\n", "Erreur 6\tau cpt-pgm : 309\n"},
      {"\xc2\xab \xc3\xa9\xe2\x95\x90\xf0\x9f\x98\x80 \xc2\xbb",
       "\xc2\xab \xc3\xa9\xe2\x95\x90\xf0\x9f\x98\x80 \xc2\xbb"},
      {"a\x1b]0;x\x07z\r\x7f", "a?]0;x?z??"},
      {"\xc2\x9b"
       "2J\xc2\x80\xc2\x9f\xc2\xa0",
       "?2J??\xc2\xa0"},
      {std::string("a\0b", 3), "a?b"},
      {"\x80|\xc3|\xe2\x82|\xed\xa0\x80|\xff", "?|?|??|???|?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withoutControls(c.text), c.kept) << testing::PrintToString(c.text);
    // isSafeText() says whether the text is kept whole, wherever the fault
    // falls among the bytes it takes eight at a time.
    for (const std::string before : {"", "1234567", "12345678",
                                     "\xc3\xa9"
                                     "abcdefghijklmnop"}) {
      const std::string text = before + c.text + "0123456789";
      EXPECT_EQ(isSafeText(text), c.kept == c.text) << testing::PrintToString(text);
    }
  }
}

}  // namespace
}  // namespace console
