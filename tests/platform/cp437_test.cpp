#include "platform/cp437.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

namespace console {
namespace {

TEST(Cp437, EveryGlyphLeadsBackToItsCode) {
  // Code 0 is left out because it shows as a blank, and the blank leads back to 32. The counter is
  // an int since a std::uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int code = 1; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(c)), c) << "code " << code;
  }
}

TEST(Cp437, CodeZeroShowsAsABlankAndTheBlankIsCode32) {
  EXPECT_EQ(cp437ToUnicode(0), U' ');
  EXPECT_EQ(unicodeToCp437(U' '), std::uint8_t{32});
  EXPECT_EQ(unicodeToCp437(U'\0'), std::uint8_t{0});
}

TEST(Cp437, EveryCodeHasItsOwnGlyph) {
  std::set<char32_t> glyphs;
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_GE(glyph, U' ') << "code " << code << " shows a control character";
    EXPECT_NE(glyph, U'\x7F') << "code " << code;
    glyphs.insert(glyph);
  }
  // A set drops duplicates, so 255 entries after 255 inserts mean that no two codes share a glyph.
  // Without that, the reverse lookup could not give each code back.
  EXPECT_EQ(glyphs.size(), 255u);
}

struct Spot {
  int code;
  char32_t glyph;
};

TEST(Cp437, SpotChecks) {
  const Spot spots[] = {
      {1, U'☺'},   {3, U'♥'},   {7, U'•'},   {13, U'♪'},       {24, U'↑'},  {31, U'▼'},  {65, U'A'},  {127, U'⌂'},
      {128, U'Ç'}, {129, U'ü'}, {130, U'é'}, {133, U'à'},      {135, U'ç'}, {138, U'è'}, {144, U'É'}, {154, U'Ü'},
      {158, U'₧'}, {164, U'ñ'}, {165, U'Ñ'}, {176, U'░'},      {179, U'│'}, {186, U'║'}, {187, U'╗'}, {188, U'╝'},
      {196, U'─'}, {200, U'╚'}, {201, U'╔'}, {205, U'═'},      {219, U'█'}, {224, U'α'}, {225, U'ß'}, {230, U'µ'},
      {248, U'°'}, {253, U'²'}, {254, U'■'}, {255, U'\u00A0'},
  };
  for (const Spot& spot : spots) {
    const auto code = static_cast<std::uint8_t>(spot.code);
    EXPECT_EQ(cp437ToUnicode(code), spot.glyph) << "code " << spot.code;
    EXPECT_EQ(unicodeToCp437(spot.glyph), code) << "code " << spot.code;
  }
}

TEST(Cp437, ControlCharactersMapToThemselves) {
  for (char32_t c = 0; c < 32; ++c) {
    EXPECT_EQ(unicodeToCp437(c), static_cast<std::uint8_t>(c));
  }
  // Code 127 is reached from two characters: U+007F here and ⌂ in the spot checks. In the same way
  // 13 is reached from U+000D and from ♪.
  EXPECT_EQ(unicodeToCp437(U'\x7F'), std::uint8_t{127});
}

TEST(Cp437, CharactersWithoutACodeHaveNone) {
  // U+0080 and U+009F are control characters too, but unlike those below 32 they have no code.
  const char32_t missing[] = {U'€',      U'œ',      U'ā',      U'\u0080',     U'\u009F',
                              U'\u00A4', U'\u2028', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'};
  for (char32_t c : missing) {
    EXPECT_EQ(unicodeToCp437(c), std::nullopt) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

TEST(Cp437, LookAlikesStandForTheSameCode) {
  // This holds in one direction only: code 225 shows as ß, not as β.
  EXPECT_EQ(unicodeToCp437(U'β'), std::uint8_t{225});
  EXPECT_EQ(unicodeToCp437(U'μ'), std::uint8_t{230});
  EXPECT_EQ(unicodeToCp437(U'Ω'), std::uint8_t{234});
}

TEST(Cp437, AsciiStandInsArePrintable) {
  for (int code = 0; code < 256; ++code) {
    const char c = cp437ToAscii(static_cast<std::uint8_t>(code));
    // Where char is signed, a byte above 127 is negative and fails this lower bound.
    EXPECT_GE(c, ' ') << "code " << code;
    EXPECT_LE(c, '~') << "code " << code;
  }
}

TEST(Cp437, AsciiStandInsOfAsciiAreTheCharactersThemselves) {
  for (int code = 32; code < 127; ++code) {
    EXPECT_EQ(cp437ToAscii(static_cast<std::uint8_t>(code)), static_cast<char>(code));
  }
}

TEST(Cp437, AsciiStandInsOfBoxDrawingAndLetters) {
  const std::pair<int, char> spots[] = {
      {0, ' '},   {130, 'e'}, {133, 'a'}, {135, 'c'}, {128, 'C'}, {144, 'E'}, {154, 'U'},
      {164, 'n'}, {179, '|'}, {186, '|'}, {196, '-'}, {205, '-'}, {187, '+'}, {188, '+'},
      {200, '+'}, {201, '+'}, {197, '+'}, {219, '#'}, {255, ' '},
  };
  for (const auto& [code, ascii] : spots) {
    EXPECT_EQ(cp437ToAscii(static_cast<std::uint8_t>(code)), ascii) << "code " << code;
  }
}

TEST(Cp437, AsciiStandInsOfTheBoxDrawingRange) {
  // Every line and corner of 179..218 draws with + - | only.
  for (int code = 179; code <= 218; ++code) {
    const char c = cp437ToAscii(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c == '+' || c == '-' || c == '|') << "code " << code << " gives " << c;
  }
}

}  // namespace
}  // namespace console
