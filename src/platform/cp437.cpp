#include "platform/cp437.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace console {
namespace {

// The glyph of every code, as Unicode. Code 0 has no glyph of its own and
// shows as a blank.
// Sixteen codes a row, as the code page is laid out:
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00: blank, then the graphic glyphs of the control codes.
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•',
    U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 0x10
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨',
    U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20 to 0x7E: ASCII; 0x7F the house.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'',
    U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',
    U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',
    U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',
    U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',
    U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',
    U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80: accented letters and currency signs.
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',
    U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',
    U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    // 0xA0
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',
    U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0: shades and box drawing.
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',
    U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',
    U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',
    U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0: Greek letters and mathematical signs; 0xFF no-break space.
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',
    U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

// Plain ASCII stand-ins, in the same order. Box drawing becomes + - |,
// shades and blocks #, accented letters their plain letter.
// Sixteen codes a row, as the code page is laid out:
// clang-format off
constexpr std::array<char, 256> kAscii = {
    ' ', 'o', 'o', 'v', '*', '*', '*', '*', '#', 'o', '#', 'o', 'o', 'd', 'd', '*',
    '>', '<', '|', '!', 'P', 'S', '=', '|', '^', 'v', '>', '<', 'L', '-', '^', 'v',
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', '^',
    'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A',
    'E', 'a', 'A', 'o', 'o', 'o', 'u', 'u', 'y', 'O', 'U', 'c', 'L', 'Y', 'P', 'f',
    'a', 'i', 'o', 'u', 'n', 'N', 'a', 'o', '?', '-', '-', '/', '/', '!', '<', '>',
    '#', '#', '#', '|', '+', '+', '+', '+', '+', '+', '|', '+', '+', '+', '+', '+',
    '+', '+', '+', '+', '-', '+', '+', '+', '+', '+', '+', '+', '+', '-', '+', '+',
    '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '#', '#', '#', '#', '#',
    'a', 's', 'G', 'p', 'S', 's', 'u', 't', 'F', 'T', 'O', 'd', '8', 'f', 'e', 'n',
    '=', '+', '>', '<', '|', '|', '/', '~', 'o', '.', '.', 'v', 'n', '2', '#', ' ',
};
// clang-format on

// Look-alike characters that other character sets use for some glyphs
// (Greek beta for the sharp s, the ohm sign for omega, ...); typed or pasted,
// they stand for the same code.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 7> kLookAlikes = {{
    {U'\u03B2', 225},  // Greek small beta
    {U'\u2211', 228},  // n-ary summation
    {U'\u03BC', 230},  // Greek small mu
    {U'\u2126', 234},  // ohm sign
    {U'\u2205', 237},  // empty set
    {U'\u03D5', 237},  // Greek phi symbol
    {U'\u2208', 238},  // element of
}};

struct Entry {
  char32_t glyph;
  std::uint8_t code;
};

// Every glyph of codes 1 to 255 and every look-alike, sorted by character
// for a binary search. The blank of code 0 is left out: a blank is code 32.
constexpr std::size_t kEntryCount = 255 + kLookAlikes.size();

constexpr std::array<Entry, kEntryCount> makeReverseTable() {
  std::array<Entry, kEntryCount> table{};
  std::size_t n = 0;
  for (std::size_t code = 1; code < kGlyphs.size(); ++code) {
    table[n++] = {kGlyphs[code], static_cast<std::uint8_t>(code)};
  }
  for (const auto& [glyph, code] : kLookAlikes) table[n++] = {glyph, code};
  std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.glyph < b.glyph; });
  return table;
}

constexpr std::array<Entry, kEntryCount> kReverse = makeReverseTable();

constexpr bool glyphsAreDistinct() {
  for (std::size_t i = 1; i < kReverse.size(); ++i) {
    if (kReverse[i - 1].glyph == kReverse[i].glyph) return false;
  }
  return true;
}
static_assert(glyphsAreDistinct(), "two codes share a glyph");

}  // namespace

char32_t cp437ToUnicode(std::uint8_t code) { return kGlyphs[code]; }

std::optional<std::uint8_t> unicodeToCp437(char32_t c) {
  if (c < 32 || c == 127) return static_cast<std::uint8_t>(c);
  const auto* it = std::lower_bound(kReverse.begin(), kReverse.end(), c,
                                    [](const Entry& entry, char32_t wanted) { return entry.glyph < wanted; });
  if (it == kReverse.end() || it->glyph != c) return std::nullopt;
  return it->code;
}

char cp437ToAscii(std::uint8_t code) { return kAscii[code]; }

}  // namespace console
