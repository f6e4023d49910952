// Texts of the console: byte strings whose bytes are code page 437 codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// A console text. Each byte is one code page 437 character code, 0 to 255.
using Text = std::string;
using TextView = std::string_view;

// The character code of a text's byte, 0 to 255.
constexpr std::uint8_t codeOf(char c) { return static_cast<std::uint8_t>(c); }

// The text byte for a character code.
constexpr char charOf(std::uint8_t code) { return static_cast<char>(code); }

// Most characters a console text may hold: a line typed into a field, a
// format.
inline constexpr std::size_t kMaxTextLength = 255;

}  // namespace console
