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

bool isControl(char32_t c) { return (c < 0x20 && c != U'\n' && c != U'\t') || (c >= 0x7F && c < 0xA0); }

// The screen's ASCII stand-in for c, or ? when code page 437 lacks it.
char standIn(char32_t c) {
  const std::optional<std::uint8_t> code = console::unicodeToCp437(c);
  return code ? console::cp437ToAscii(*code) : kUnknown;
}

}  // namespace

std::string messageForLocale(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  std::size_t at = 0;
  while (at < utf8.size()) {
    const console::Utf8Step decoded = console::decodeUtf8(utf8.substr(at));
    at += decoded.length;
    if (decoded.kind != console::Utf8Step::Kind::Character || isControl(decoded.character)) {
      out.push_back(kUnknown);
      continue;
    }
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
