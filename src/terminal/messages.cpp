#include "terminal/messages.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>

#include "console/cp437.hpp"
#include "terminal/process_output.hpp"

namespace terminal {

namespace {

constexpr char kUnknown = '?';

// The character that starts at text[at], and how many bytes it takes; no
// character when the bytes there are not well-formed UTF-8 (a stray
// continuation byte, a cut-off or over-long sequence, a surrogate, a value
// above U+10FFFF).
struct Decoded {
  std::optional<char32_t> character;
  std::size_t length = 1;
};

Decoded decodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1FU;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0FU;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07U;
    lowest = 0x10000;
  } else {
    return {};
  }
  if (text.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(at + i);
    if ((next & 0xC0U) != 0x80) return {};
    value = (value << 6U) | (next & 0x3FU);
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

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
    const Decoded decoded = decodeAt(utf8, at);
    at += decoded.length;
    if (!decoded.character || isControl(*decoded.character)) {
      out.push_back(kUnknown);
      continue;
    }
    const char32_t c = *decoded.character;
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
