// Everything the tool writes for people: messages on standard error, and
// texts such as the usage on standard output. They are written in UTF-8 in
// the program and shown in the character set of the user's locale. This is
// the one writer of them, for the command line and for the console's
// notices alike.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

// `utf8` in the character set of the current locale (LC_CTYPE). Each
// character that the set holds is written as itself; any other as the ASCII
// stand-in that the screen shows for its code page 437 glyph (é as e, « as
// <), or as ? when code page 437 has none. Bytes that do not form UTF-8 and
// control characters other than the line end and the tab become ?, so that
// a message quoting outside text (an argument, a variable) cannot send the
// terminal a control sequence.
std::string messageForLocale(std::string_view utf8);

// What every message starts with, as GNU tools write it.
inline constexpr std::string_view kMessagePrefix = "crc16calc: ";

// Writes `utf8`, converted as above, to `fd` in full, going on after
// interrupted and partial writes. Returns 0, or the errno of the failure.
int writeText(int fd, std::string_view utf8);

// Writes one message: kMessagePrefix, `line` (UTF-8, without its line end)
// and a line end, converted as above, to `fd` (standard error unless a test
// gives another). False when it could not be written.
bool writeMessage(std::string_view line, int fd = 2);

}  // namespace terminal
