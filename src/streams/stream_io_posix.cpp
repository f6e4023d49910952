// The standard streams on POSIX descriptors; text for people in the
// character set of the user's locale.
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>

#include "platform/cp437.hpp"
#include "platform/utf8.hpp"
#include "streams/stream_io.hpp"

namespace streams {
namespace {

constexpr char kUnknown = '?';

// The screen's ASCII stand-in for c, or ? when code page 437 lacks it.
char standIn(char32_t c) {
  const std::optional<std::uint8_t> code = console::unicodeToCp437(c);
  return code ? console::cp437ToAscii(*code) : kUnknown;
}

// A descriptor left non-blocking by whoever shares it: wait until it is
// ready rather than take EAGAIN for a failure. False when poll fails.
bool waitFor(int fd, short events) {
  pollfd ready{fd, events, 0};
  for (;;) {
    const int n = ::poll(&ready, 1, -1);
    if (n >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

// SIGPIPE is ignored for the whole process (main): a reader that has gone
// away is a write failure like any other, reported with its status.
void prepareStandardStreams() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
}

bool writesUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Control characters and bytes that do not form UTF-8 become ?, by the
// same rule as on every system (console::isTextForPeople). Each character
// that the locale's set holds is written as itself; any other as the ASCII
// stand-in that the screen shows for its code page 437 glyph (é as e, « as
// <), or as ? when code page 437 has none. One pass over the text: --decode
// writes every reading through here.
std::string textForPeople(std::string_view utf8) {
  // In a UTF-8 locale every character is written as it is: the bytes that
  // wcrtomb() would give again.
  if (writesUtf8()) return console::withoutControls(utf8);
  std::string out;
  out.reserve(utf8.size());
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  while (!utf8.empty()) {
    const console::Utf8Step decoded = console::decodeUtf8(utf8);
    utf8.remove_prefix(decoded.length);
    if (!console::isTextForPeople(decoded)) {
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

// A descriptor writes bytes as they are.
void setBinaryOutput(int fd) { static_cast<void>(fd); }

int writeOut(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT)) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

long readIn(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLIN)) continue;
    return static_cast<long>(n);
  }
}

}  // namespace streams
