// A cell's character as text, the one rule every display follows; the
// notice a display shows on a window too small for the screen; and the
// screen as text, for writing out the last screen when the tool ends
// without a display.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.hpp"

namespace console {

// The glyph of code page 437 character `code`: its Unicode character in
// UTF-8, or without Unicode its ASCII stand-in (code 0 a blank).
std::string glyphText(std::uint8_t code, bool unicode);

// A console text (code page 437 codes, as the stop report is) as UTF-8:
// each code as its glyph.
std::string consoleTextAsUtf8(std::string_view codes);

// What a display shows in place of the screen on a window smaller than
// 80 × 25: three lines, in UTF-8 (in ASCII without Unicode), that say the
// size needed and the size the window has. A display shows those that fit,
// each cut to the window's width.
std::array<std::string, 3> smallWindowNotice(int columns, int rows, bool unicode);

// The 25 rows as UTF-8 lines, each without its trailing blanks and ended
// by lineEnd.
std::string screenAsText(const Screen& screen, std::string_view lineEnd);

}  // namespace console
