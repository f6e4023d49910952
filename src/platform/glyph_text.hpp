// A cell's character as text, the one rule every display follows, and the
// screen as text, for writing out the last screen when the tool ends
// without a display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.hpp"

namespace console {

// The glyph of code page 437 character `code`: its Unicode character in
// UTF-8, or without Unicode its ASCII stand-in (code 0 a blank).
std::string glyphText(std::uint8_t code, bool unicode);

// The 25 rows as UTF-8 lines, each without its trailing blanks and ended
// by lineEnd.
std::string screenAsText(const Screen& screen, std::string_view lineEnd);

}  // namespace console
