// The texts of the command line: numbers and bytes as typed, frames as
// printed, and typed text made safe to quote in a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cli {

// A number of --frame: decimal digits, or hexadecimal digits after 0x or &H
// (either case). Nothing else is allowed around it: no blanks, no sign but
// a leading '-', which is read only to say the value is out of range.
struct ParsedNumber {
  enum class Status { Ok, NotANumber, OutOfRange };
  Status status = Status::NotANumber;
  std::uint32_t value = 0;
};
ParsedNumber parseNumber(std::string_view text, std::uint32_t max);

// Bytes as typed: pairs of hexadecimal digits (either case), separated or
// not by blanks (space, tab), ':' or ','. `out` must have room for
// text.size() / 2 bytes. On success `badToken` is empty and `count` bytes
// were stored; otherwise `badToken` is the first run of characters between
// separators that is not a whole number of pairs.
struct ParsedBytes {
  std::size_t count = 0;
  std::string_view badToken;
  bool ok() const { return badToken.empty(); }
};
ParsedBytes parseBytes(std::string_view text, std::uint8_t* out);

// True when the text holds nothing but blanks (space, tab, carriage return).
bool isBlank(std::string_view text);

// Writes the bytes as upper-case hexadecimal pairs separated by single
// blanks ("01 03 C5"), nothing for no bytes; returns the end. `out` must
// have room for 3 × bytes.size() + 1 characters (the last two after the
// end may be overwritten).
char* formatBytes(std::span<const std::uint8_t> bytes, char* out);
std::string bytesText(std::span<const std::uint8_t> bytes);
// The same, added at the end of `text`.
void appendBytesText(std::string& text, std::span<const std::uint8_t> bytes);

// A count of bytes in words: "1 octet", "2 octets".
std::string byteCount(std::size_t size);

// The answer of --check for a frame whose last two bytes are its CRC
// (at least three bytes): "CRC correct", or "CRC incorrect : attendu C5 CD,
// trouvé CD C5".
struct CheckResult {
  bool correct = false;
  std::string answer;
};
CheckResult checkFrame(std::span<const std::uint8_t> frame);

// Microseconds as milliseconds with one decimal and a decimal comma: "12,3".
std::string millisecondsText(std::uint64_t micros);

// Text from outside, made safe and short for a message: printable ASCII
// kept, every other byte and the backslash itself written \xNN, cut after
// `limit` characters with "...", so that no terminal control and no invalid
// text reaches stderr, and each text shown stands for one text only.
std::string safeForMessage(std::string_view text, std::size_t limit = 40);
// The same, appended to `out`.
void appendSafeForMessage(std::string& out, std::string_view text, std::size_t limit = 40);

}  // namespace cli
