#include "terminal/plain_output.hpp"

#include "console/cp437.hpp"

namespace terminal {
namespace {

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string screenAsText(const console::Screen& screen) {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= console::kColumns; ++column) {
      appendUtf8(line, console::cp437ToUnicode(screen.at(row, column).code));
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
