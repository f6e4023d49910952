// Everything the tool writes for people: messages on standard error, and
// texts such as the usage on standard output. They are written in UTF-8 in
// the program and leave as textForPeople() makes them. This is the one
// writer of them, for the command line and for the console's notices alike.
#pragma once

#include <string_view>

namespace streams {

// What every message starts with, as GNU tools write it.
inline constexpr std::string_view kMessagePrefix = "crc16calc: ";

// Writes `utf8` as text for people to `fd` in full. Returns 0, or the errno
// of the failure.
int writeText(int fd, std::string_view utf8);

// Writes `line` (UTF-8, without its line end) and a line end as text for
// people to `fd`. False when it could not be written.
bool writeLine(std::string_view line, int fd = 2);

// Writes one message: kMessagePrefix, then `line` as writeLine() does.
bool writeMessage(std::string_view line, int fd = 2);

// Says on `fd` that `what` (for instance "sur la sortie standard") could
// not be written, with the system's reason for `error`, and returns
// kStatusWriteFailed.
int reportWriteFailure(std::string_view what, int error, int fd = 2);

// Says on `fd` that standard input could not be read, with the system's
// reason for `error`, and returns kStatusWriteFailed.
int reportReadFailure(int error, int fd = 2);

}  // namespace streams
