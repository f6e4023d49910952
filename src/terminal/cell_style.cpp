#include "terminal/cell_style.hpp"

#include <array>

namespace terminal {

int paletteIndex(int consoleColour) {
  // Console order: black, blue, green, cyan, red, magenta, brown, light grey.
  static constexpr std::array<int, 8> kBase{0, 4, 2, 6, 1, 5, 3, 7};
  return kBase[static_cast<std::size_t>(consoleColour & 7)] + (consoleColour & 8);
}

CellStyle styleFor(std::uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColourDepth::Sixteen:
      style.foreground = paletteIndex(foreground);
      style.background = paletteIndex(background);
      break;
    case ColourDepth::Eight:
      style.foreground = paletteIndex(foreground & 7);
      style.background = paletteIndex(background);
      style.bold = foreground >= 8;
      break;
    case ColourDepth::Monochrome:
      // A monochrome console: a light background shows the text in reverse
      // video, foreground 1 (and 9) underlined, the intensity bit bright,
      // and black on black nothing at all.
      style.bold = foreground >= 8;
      if (background != 0) {
        style.reverse = true;
      } else if ((foreground & 7) == 1) {
        style.underline = true;
      } else if ((foreground & 7) == 0 && foreground != 8) {
        style.invisible = true;
      }
      break;
  }
  return style;
}

}  // namespace terminal
