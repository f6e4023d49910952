#include <gtest/gtest.h>

#include <cstdint>

#include "platform/screen.hpp"
#include "terminal/cell_style.hpp"
#include "terminal/linux_host.hpp"

namespace terminal {
namespace {

TEST(PaletteIndex, SwapsBlueAndRedAndKeepsBrightness) {
  // Console colours 0..15 to terminal palette indices.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(paletteIndex(colour), expected[colour]) << colour;
}

struct StyleCase {
  std::uint8_t attribute;
  ColourDepth depth;
  CellStyle style;
};

// Names the case where gtest prints it.
void PrintTo(const StyleCase& c, std::ostream* os) {
  *os << "attribute " << int{c.attribute} << " at depth " << static_cast<int>(c.depth);
}

class Styles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(Styles, ShowTheAttribute) { EXPECT_EQ(styleFor(GetParam().attribute, GetParam().depth), GetParam().style); }

CellStyle colours(int fg, int bg, bool bold = false, bool blink = false) {
  CellStyle s;
  s.foreground = fg;
  s.background = bg;
  s.bold = bold;
  s.blink = blink;
  return s;
}
CellStyle mono(bool bold, bool underline, bool reverse, bool invisible = false) {
  CellStyle s;
  s.bold = bold;
  s.underline = underline;
  s.reverse = reverse;
  s.invisible = invisible;
  return s;
}

INSTANTIATE_TEST_SUITE_P(Attributes, Styles,
                         ::testing::Values(StyleCase{0x0B, ColourDepth::Sixteen, colours(14, 0)},  // light cyan
                                           StyleCase{0x04, ColourDepth::Sixteen, colours(1, 0)},   // red
                                           StyleCase{0x1E, ColourDepth::Sixteen, colours(11, 4)},  // yellow on blue
                                           StyleCase{0xF0, ColourDepth::Sixteen, colours(0, 7, false, true)},
                                           StyleCase{0x0C, ColourDepth::Eight,
                                                     colours(1, 0, true)},  // light red: bold red
                                           StyleCase{0x02, ColourDepth::Eight, colours(2, 0)},
                                           StyleCase{0x07, ColourDepth::Monochrome, mono(false, false, false)},
                                           StyleCase{0x0F, ColourDepth::Monochrome, mono(true, false, false)},
                                           StyleCase{0x01, ColourDepth::Monochrome, mono(false, true, false)},
                                           StyleCase{0x70, ColourDepth::Monochrome, mono(false, false, true)},
                                           StyleCase{0x00, ColourDepth::Monochrome, mono(false, false, false, true)}));

TEST(TickUnits, ConvertExactlyBothWays) {
  // One unit is 65536 / 1193182 / 32 s, about 1.7164 ms.
  EXPECT_EQ(unitsFromNanoseconds(0), 0);
  EXPECT_EQ(unitsFromNanoseconds(1'716'400), 0);
  EXPECT_EQ(unitsFromNanoseconds(1'716'500), 1);
  EXPECT_EQ(unitsFromNanoseconds(1'000'000'000), 582);            // 18.2065 ticks × 32
  EXPECT_EQ(unitsFromNanoseconds(3'600'000'000'000), 2'097'390);  // floor(3600 × 1193182 × 32 / 65536)
  // A month of running does not overflow.
  EXPECT_EQ(unitsFromNanoseconds(2'592'000'000'000'000) / 32, 47'191'280);
  for (std::int64_t units : {1LL, 13LL, 576LL, 1'000'000LL, 5'000'000'000LL}) {
    const std::int64_t ns = nanosecondsFromUnits(units);
    EXPECT_EQ(unitsFromNanoseconds(ns), units) << units;
    EXPECT_EQ(unitsFromNanoseconds(ns - 1), units - 1) << units;
  }
}

}  // namespace
}  // namespace terminal
