// What the terminal can do, read once at start from its terminfo
// description and from the locale, as a plain value: the few escape
// sequences the display sends and the facts that decide how it draws.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "terminal/cell_style.hpp"

namespace terminal {

// Every string is as the terminal is sent it (delays left out: a terminal
// emulator needs none). An empty string: the description lacks it.
struct TerminalCapabilities {
  bool unicode = false;  // the locale is UTF-8: glyphs in UTF-8, else ASCII stand-ins
  ColourDepth depth = ColourDepth::Monochrome;
  std::string cursorAddress;   // cup, with its two parameters still to fill in
  std::string cursorLeft;      // cub1
  std::string cursorLeftBy;    // cub, with its count still to fill in
  std::string carriageReturn;  // cr
  std::string cursorDown;      // cud1
  std::string clearScreen;     // clear
  std::string eraseLine;       // el: to the end of the row
  std::string eraseCells;      // ech, with its count still to fill in
  std::string enterScreen;     // smcup: the alternate screen
  std::string leaveScreen;     // rmcup
  std::string hideCursor;      // civis
  std::string showCursor;      // cnorm
  std::string resetStyle;      // sgr0
  std::string bold, blink, underline, reverse;
  std::array<std::string, 16> foreground;  // setaf, by terminal palette index
  std::array<std::string, 8> background;   // setab
  std::string bell;
  bool erasesInColour = false;   // bce: clearing and erasing fill with the current background
  bool lastCellScrolls = false;  // am without xenl: writing the bottom right cell scrolls
  bool lineFeedReturns = false;  // the line turns a line feed into CR LF (onlcr)
  int lines = 0;                 // the size the description gives, for a terminal that tells none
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

// Loads the description of the terminal on standard output: TERM's own, or
// for a TERM unset or unknown a standard ANSI (else vt100) one. LINES and
// COLUMNS are ignored. NO_COLOR set and not empty draws without colours.
TerminalCheck checkTerminal();

}  // namespace terminal
