// Text leaving the tool on Windows: to a console as UTF-16 through
// WriteConsoleW, so that accents show whatever the console's code page; to
// a pipe or a file as UTF-8 bytes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace windows {

// The exit status when what the tool had to write could not be written.
inline constexpr int kWriteFailedStatus = 3;

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

// Whether h is a console (its screen buffer or its input).
bool isConsole(HANDLE h);

// Writes all of `utf8` to h: to a console as UTF-16, elsewhere as UTF-8,
// each line end as CR LF when crlf is set. Returns 0, or the errno that
// stands for the failure (EPIPE for a reader that has gone away).
int writeText(HANDLE h, std::string_view utf8, bool crlf);

// `utf8` with every control character other than the line end and the tab
// made '?', so that a message quoting outside text cannot send the console
// a control sequence.
std::string safeText(std::string_view utf8);

// Writes one message, "crc16calc: " and `line` (UTF-8 without its line
// end), to standard error (made safe as above). False when it could not be
// written.
bool writeMessage(std::string_view line);
// The same without the prefix, for a line that repeats the screen's text.
bool writeLine(std::string_view line);

// The message that `what` ("sur la sortie standard") could not be written,
// and kWriteFailedStatus.
int reportWriteFailure(std::string_view what, int error);

}  // namespace windows
