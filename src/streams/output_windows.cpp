/*
 * Converts between UTF-8 and UTF-16 and writes text to Windows handles. writeHandle first widens
 * the line ends if asked, then picks the console or the byte path, and both loop until nothing is
 * left. System errors come back as errno values through errnoFor.
 */
#include "streams/output_windows.hpp"

#include <algorithm>
#include <cerrno>

namespace streams {

std::wstring toWide(std::string_view utf8) {
  // The conversion call rejects a length of zero, so empty text returns early. Otherwise a first
  // call measures and a second fills; with the size given explicitly, no terminating zero is
  // counted.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string toUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on console handles, so a pipe or a file gives false.
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

int errnoFor(DWORD error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

int writeHandle(HANDLE h, std::string_view utf8, bool crlf) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return EBADF;
  std::string bytes;
  if (crlf) {
    bytes.reserve(utf8.size() + utf8.size() / 16);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      // A line end that already has its CR is kept: "a\nb\r\n" becomes "a\r\nb\r\n". The check
      // sees only this call's text, so a leading \n always gets a CR.
      if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) bytes += '\r';
      bytes += utf8[i];
    }
    // From here utf8 views bytes, which must therefore outlive both write loops.
    utf8 = bytes;
  }
  if (isConsole(h)) {
    const std::wstring wide = toWide(utf8);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      // The console takes a limited amount in one call.
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
      DWORD written = 0;
      if (WriteConsoleW(h, rest.data(), piece, &written, nullptr) == 0) return errnoFor(GetLastError());
      // Success with nothing written would otherwise repeat this loop for ever.
      if (written == 0) return EIO;
      rest.remove_prefix(written);
    }
    return 0;
  }
  while (!utf8.empty()) {
    // Capping the piece at 1 MiB also keeps the size within a DWORD.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), std::size_t{1} << 20));
    DWORD written = 0;
    if (WriteFile(h, utf8.data(), piece, &written, nullptr) == 0) return errnoFor(GetLastError());
    if (written == 0) return EIO;
    utf8.remove_prefix(written);
  }
  return 0;
}

}  // namespace streams
