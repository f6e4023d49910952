// The text of a capture turned into the bytes it holds: hexadecimal pairs
// with any spacing and line breaks (LF, CR LF or CR), or the log `socat -x` writes (a header
// line with the time, the direction and the length before each chunk's
// hexadecimal bytes). Fed in pieces of any size; memory stays that of one
// line and one chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class CaptureText {
public:
  struct Chunk {
    std::span<const std::uint8_t> bytes;
    // From a socat log: the moment (microseconds since 1970, UTC as
    // written), the time of day as written, '>' or '<'.
    std::optional<std::uint64_t> micros;
    std::string_view timeText;
    char direction = 0;
  };
  using Sink = std::function<void(const Chunk&)>;

  explicit CaptureText(Sink sink);

  // False once the text cannot be read; error() says where and why.
  bool feed(std::string_view text);
  bool finish();
  const std::string& error() const { return error_; }

private:
  enum class Format { Unknown, Hex, SocatLog };
  bool fail(const std::string& what);
  bool hexCharacter(char c);
  bool logLine();
  void flushChunk();

  Sink sink_;
  Format format_ = Format::Unknown;
  std::string line_;  // a socat log's line so far
  std::vector<std::uint8_t> chunk_;
  int nibble_ = -1;               // a first hexadecimal digit waiting for its pair
  std::uint64_t nibbleLine_ = 1;  // the line of that digit
  std::uint64_t lineNumber_ = 1;
  bool afterCr_ = false;  // the last character was a CR: an LF now ends no other line
  std::optional<std::uint64_t> micros_;
  std::string timeText_;
  char direction_ = 0;
  std::string error_;
};

}  // namespace cli
