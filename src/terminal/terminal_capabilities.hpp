// What the terminal can do, read once at start from its terminfo
// description and from the locale, as a plain value: the few escape
// sequences the display sends and the facts that decide how it draws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "terminal/cell_style.hpp"

namespace terminal {

// The strings the display sends, by what they do, and the terminfo name of
// each (the table below, in the same order).
enum class Cap : std::uint8_t {
  CursorAddress,  // cup, with its two parameters still to fill in
  CursorLeft,     // cub1
  CursorLeftBy,   // cub, with its count still to fill in
  ClearScreen,    // clear
  EraseLine,      // el: to the end of the row
  EraseCells,     // ech, with its count still to fill in
  EnterScreen,    // smcup: the alternate screen
  LeaveScreen,    // rmcup
  HideCursor,     // civis
  ShowCursor,     // cnorm
  ResetStyle,     // sgr0
  Bold,           // bold
  Blink,          // blink
  Underline,      // smul
  Reverse,        // rev
  Bell,           // bel
};
inline constexpr std::array<const char*, 16> kCapNames = {
    "cup",   "cub1",  "cub",  "clear", "el",    "ech",  "smcup", "rmcup",
    "civis", "cnorm", "sgr0", "bold",  "blink", "smul", "rev",   "bel",
};
static_assert(kCapNames.size() == static_cast<std::size_t>(Cap::Bell) + 1);

// Every string is as the terminal is sent it (delays left out: a terminal
// emulator needs none). An empty string: the description lacks it.
struct TerminalCapabilities {
  std::array<std::string, kCapNames.size()> strings;
  const std::string& operator[](Cap cap) const { return strings[static_cast<std::size_t>(cap)]; }
  std::string& operator[](Cap cap) { return strings[static_cast<std::size_t>(cap)]; }

  bool unicode = false;  // the locale is UTF-8: glyphs in UTF-8, else ASCII stand-ins
  ColourDepth depth = ColourDepth::Monochrome;
  std::array<std::string, 16> foreground;  // setaf, by terminal palette index
  std::array<std::string, 8> background;   // setab
  bool erasesInColour = false;             // bce: clearing and erasing fill with the current background
  bool lastCellScrolls = false;            // am without xenl: writing the bottom right cell scrolls
  bool lineFeedReturns = false;            // the line turns a line feed into CR LF (onlcr)
  int lines = 0;                           // the size the description gives, for a terminal that tells none
  int cols = 0;
};

// The cursor addressing string for a row and column counted from 1.
std::string cursorTo(const TerminalCapabilities& caps, int row, int column);
// A capability string with one parameter (cub, ech) filled in; "" for none.
std::string withCount(const std::string& format, int count);

// What the terminal named by TERM offers, and how the tool drives it.
struct TerminalCheck {
  enum class Kind {
    Screen,  // a description that can place the cursor: the whole screen
    Lines,   // a terminal that cannot (dumb): a line at a time
  };
  Kind kind = Kind::Lines;
  // The description used; differs from TERM when TERM is unset or unknown.
  std::string term;
  // A line for standard error when the tool does not use TERM as it is.
  std::string notice;
  // The byte strings the description lists for the cursor, editing and
  // function keys, with the PC keys they stand for.
  std::vector<std::pair<std::string, console::Key>> keys;
  TerminalCapabilities capabilities;
};

// Whether the locale's character set (LC_CTYPE) is UTF-8.
bool localeIsUtf8();

// In a locale whose character set has one byte per character and
// characters from 0x80 up (ISO-8859-1, ...), the characters of the bytes
// 0x80 to 0xFF (0: none); nothing in a UTF-8 locale, a 7-bit one (ASCII)
// or any other with characters of several bytes.
std::optional<std::array<char32_t, 128>> localeEightBitCharacters();

// Loads the description of the terminal on standard output: TERM's own, or
// for a TERM unset or unknown a standard ANSI (else vt100) one. LINES and
// COLUMNS are ignored. NO_COLOR set and not empty draws without colours.
TerminalCheck checkTerminal();

}  // namespace terminal
