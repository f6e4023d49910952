// Code page 437: the console's character set, as Unicode and as plain ASCII.
#pragma once

#include <cstdint>
#include <optional>

namespace console {

// The Unicode character that shows code's glyph. Code 0 shows as a blank.
char32_t cp437ToUnicode(std::uint8_t code);

// The code page 437 code whose glyph is the Unicode character c, if any.
// Codes 1 to 31 and 127 are reached only through their graphic glyphs
// (☺ is 1, ⌂ is 127); c below 32 or 127 itself map to the same code.
std::optional<std::uint8_t> unicodeToCp437(char32_t c);

// A printable ASCII stand-in for code's glyph, for terminals that cannot show
// Unicode: + - | for box drawing, plain letters for accented ones.
char cp437ToAscii(std::uint8_t code);

}  // namespace console
