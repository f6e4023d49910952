// Text leaving the tool on Windows: to a console as UTF-16 through
// WriteConsoleW, so that accents show whatever the console's code page; to
// a pipe or a file as UTF-8 bytes. The one write loop of Windows handles.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace streams {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

// The errno that stands for a Windows error code: EPIPE for a reader that
// has gone away, ENOSPC, EBADF for a handle not open, else EIO.
int errnoFor(DWORD error);

// Whether h is a console (its screen buffer or its input).
bool isConsole(HANDLE h);

// Writes all of `utf8` to h: to a console as UTF-16, elsewhere as the bytes
// given, each line end as CR LF when crlf is set. Returns 0, or the errno
// that stands for the failure (EPIPE for a reader that has gone away).
int writeHandle(HANDLE h, std::string_view utf8, bool crlf);

}  // namespace streams
