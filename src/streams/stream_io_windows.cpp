// The standard streams on Windows: answers and messages to a
// console through WriteConsoleW, to a pipe or a file as UTF-8 with CR LF
// line ends; input read as bytes, a CR before the line end dropped.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/utf8.hpp"
#include "streams/output_windows.hpp"
#include "streams/stream_io.hpp"

namespace streams {
namespace {

HANDLE standardHandle(int fd) {
  switch (fd) {
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    default:
      return GetStdHandle(STD_ERROR_HANDLE);
  }
}

}  // namespace

// Messages are written as UTF-8 or UTF-16, whatever the code page, and a
// reader that has gone away shows as a failed write (ERROR_NO_DATA): there
// is nothing to set up.
void prepareStandardStreams() {}

namespace {
// The streams set to leave as bytes, by number.
bool gBinary[3] = {false, false, false};
}  // namespace

void setBinaryOutput(int fd) { gBinary[fd == 1 ? 1 : 2] = true; }

// A console is written UTF-16 and a pipe UTF-8: the text stays UTF-8 here.
std::string textForPeople(std::string_view utf8) { return console::withoutControls(utf8); }

bool writesUtf8() { return true; }

// The buffer around this may cut a character in two; a console, which is
// written UTF-16, is given only whole characters, the rest at the next call.
int writeOut(int fd, std::string_view text) {
  const HANDLE out = standardHandle(fd);
  if (!isConsole(out)) return writeHandle(out, text, !gBinary[fd == 1 ? 1 : 2]);
  static std::string carried[3];
  std::string& carry = carried[fd == 1 ? 1 : 2];
  std::string whole = carry + std::string(text);
  std::size_t end = whole.size();
  // Back over continuation bytes to the lead byte of the last character.
  std::size_t lead = end;
  while (lead > 0 && lead + 4 > end && (static_cast<unsigned char>(whole[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0) {
    const auto first = static_cast<unsigned char>(whole[lead - 1]);
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (length > end - (lead - 1)) end = lead - 1;
  }
  carry = whole.substr(end);
  whole.resize(end);
  return writeHandle(out, whole, true);
}

long readIn(int fd, char* buffer, std::size_t size) {
  const HANDLE in = standardHandle(fd);
  if (isConsole(in)) {
    // Typed lines come as UTF-16; the frame parser reads UTF-8.
    std::wstring wide(std::min<std::size_t>(size / 3, 4096), L'\0');
    DWORD got = 0;
    if (ReadConsoleW(in, wide.data(), static_cast<DWORD>(wide.size()), &got, nullptr) == 0) {
      errno = EIO;
      return -1;
    }
    std::string utf8 = toUtf8(std::wstring_view(wide.data(), got));
    // Ctrl-Z at the start of a line is the end of typed input.
    if (utf8.starts_with('\x1a')) return 0;
    std::erase(utf8, '\r');
    std::memcpy(buffer, utf8.data(), utf8.size());
    return static_cast<long>(utf8.size());
  }
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 20));
  if (ReadFile(in, buffer, want, &got, nullptr) == 0) {
    const DWORD error = GetLastError();
    // The writer of a pipe closing it is its end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    errno = errnoFor(error);
    return -1;
  }
  return static_cast<long>(got);
}

}  // namespace streams
