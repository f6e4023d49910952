#include "terminal/plain_output.hpp"

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace terminal {

std::string screenAsText(const console::Screen& screen) {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= console::kColumns; ++column) {
      console::appendUtf8(line, console::cp437ToUnicode(screen.at(row, column).code));
    }
    // Code 255 shows as a no-break space; only plain blanks are trimmed.
    const std::size_t end = line.find_last_not_of(' ');
    line.erase(end == std::string::npos ? 0 : end + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace terminal
