/*
 * Turns code page 437 characters into text through glyphText, one cell or byte at a time. The
 * screen dump and the text conversion ask it for Unicode, while the small-window notice spells out
 * both its forms itself.
 */
#include "platform/glyph_text.hpp"

#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace console {

std::string glyphText(std::uint8_t code, bool unicode) {
  std::string glyph;
  if (unicode) {
    appendUtf8(glyph, cp437ToUnicode(code));
  } else {
    glyph.push_back(code == 0 ? ' ' : cp437ToAscii(code));
  }
  return glyph;
}

std::string consoleTextAsUtf8(std::string_view codes) {
  std::string out;
  for (const char code : codes) out += glyphText(static_cast<std::uint8_t>(code), true);
  return out;
}

std::array<std::string, 3> smallWindowNotice(int columns, int rows, bool unicode) {
  const std::string times = unicode ? " \xc3\x97 " : " x ";
  return {
      unicode ? "Fen\xc3\xaatre trop petite." : "Fenetre trop petite.",
      "Il faut 80 colonnes" + times + "25 lignes.",
      "Actuellement : " + std::to_string(columns) + times + std::to_string(rows) + ".",
  };
}

std::string screenAsText(const Screen& screen, std::string_view lineEnd) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int column = 1; column <= kColumns; ++column) line += glyphText(screen.at(row, column).code, true);
    // Code 255 shows as a no-break space; only plain blanks are trimmed.
    const std::size_t end = line.find_last_not_of(' ');
    // A space byte never occurs inside a multi-byte UTF-8 character, so trimming by bytes cuts no
    // glyph. A row of blanks or code 0 becomes empty but still gets its lineEnd.
    line.erase(end == std::string::npos ? 0 : end + 1);
    out += line;
    out += lineEnd;
  }
  return out;
}

}  // namespace console
