#include "streams/messages.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>

#include "platform/cp437.hpp"
#include "platform/utf8.hpp"
#include "streams/process_output.hpp"

namespace terminal {

namespace {

constexpr char kUnknown = '?';

// The screen's ASCII stand-in for c, or ? when code page 437 lacks it.
char standIn(char32_t c) {
  const std::optional<std::uint8_t> code = console::unicodeToCp437(c);
  return code ? console::cp437ToAscii(*code) : kUnknown;
}

}  // namespace

std::string messageForLocale(std::string_view utf8) {
  const std::string text = console::withoutControls(utf8);
  std::string out;
  out.reserve(text.size());
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  std::size_t at = 0;
  while (at < text.size()) {
    // Every character is whole and no control character now.
    const console::Utf8Step decoded = console::decodeUtf8(std::string_view(text).substr(at));
    at += decoded.length;
    const char32_t c = decoded.character;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
    if (n == static_cast<std::size_t>(-1)) {
      state = std::mbstate_t{};
      // The ellipsis, which code page 437 lacks, reads best as three dots.
      if (c == U'\u2026') {
        out.append("...");
      } else {
        out.push_back(standIn(c));
      }
    } else {
      out.append(bytes, n);
    }
  }
  // A character set with shift states goes back to the initial one.
  const std::size_t n = std::wcrtomb(bytes, L'\0', &state);
  if (n != static_cast<std::size_t>(-1) && n > 1) out.append(bytes, n - 1);
  return out;
}

int writeText(int fd, std::string_view utf8) { return writeAll(fd, messageForLocale(utf8)); }

bool writeMessage(std::string_view line, int fd) {
  std::string text(kMessagePrefix);
  text += line;
  text += '\n';
  return writeText(fd, text) == 0;
}

}  // namespace terminal
