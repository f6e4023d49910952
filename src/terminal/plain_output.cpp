#include "terminal/plain_output.hpp"

#include "terminal/cell_style.hpp"

namespace terminal {

std::string screenAsText(const console::Screen& screen) {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= console::kColumns; ++column) line += glyphText(screen.at(row, column).code, true);
    // Code 255 shows as a no-break space; only plain blanks are trimmed.
    const std::size_t end = line.find_last_not_of(' ');
    line.erase(end == std::string::npos ? 0 : end + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace terminal
