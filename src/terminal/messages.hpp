// Messages to the user on standard error. They are written in UTF-8 in the
// program and shown in the character set of the user's locale.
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

// Writes `utf8`, converted as above, to `fd` in full, going on after
// interrupted and partial writes; false when a write failed.
bool writeMessage(int fd, std::string_view utf8);

}  // namespace terminal
