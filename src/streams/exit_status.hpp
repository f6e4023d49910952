// The exit statuses of crc16calc, the same for the console and the command
// line, on every system.
#pragma once

namespace streams {

// All went well: the console was left with S, or every answer was given.
inline constexpr int kStatusOk = 0;
// A CRC that was checked is wrong (--check, --decode).
inline constexpr int kStatusCheckFailed = 1;
// A mistake in the arguments, or input that is not a frame.
inline constexpr int kStatusBadInput = 2;
// What the tool had to write could not be written; for the console, also
// standard input that could not be read.
inline constexpr int kStatusWriteFailed = 3;

}  // namespace streams
