// How a console cell shows on a real terminal: its character as a glyph,
// its attribute byte as a rendition. The one rule for the display, the line
// display, the text of the last screen and the tests that read screens back.
#pragma once

#include <cstdint>
#include <string>

namespace terminal {

// What the terminal can show of colours.
enum class ColourDepth {
  Monochrome,  // no colours, or NO_COLOR set: shown as a monochrome console shows attributes
  Eight,       // 8 colours: bright foregrounds shown bold
  Sixteen,     // 16 colours or more
};

// The terminal's rendition of one attribute: colours as terminal palette
// indices (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
// 7 white, 8 to 15 their bright forms), -1 where no colour is used.
struct CellStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The terminal palette index of a console colour 0..15 (the console numbers
// blue 1 and red 4, the terminal palette red 1 and blue 4).
int paletteIndex(int consoleColour);

CellStyle styleFor(std::uint8_t attribute, ColourDepth depth);

}  // namespace terminal
