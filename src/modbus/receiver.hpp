// An answer as it arrives on a line: bytes fed with the moment they came,
// and the answer complete at the length its function and counts give, or
// at t3.5 of silence when they cannot tell it. Pure: the caller reads the
// line and the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "modbus/functions.hpp"

namespace modbus {

// The longest frame of any framing: ASCII, ':', two characters for each
// of the slave, a PDU of 253 bytes and the LRC, then CR LF.
inline constexpr std::size_t kMaxFrameBytes = 1 + 2 * (1 + 253 + 1) + 2;

class AnswerReader {
public:
  // A silence inside the answer, longer than t1.5, before the byte at `offset`.
  struct Gap {
    std::size_t offset = 0;
    std::uint64_t micros = 0;
  };

  // `characterMicros`: one character's time on the line (0 for TCP: no
  // silence is then named); `t15Micros` the longest silence inside a frame.
  AnswerReader(Framing framing, double characterMicros, double t15Micros);
  // An answer of `expected` bytes whatever they are (the echo of a request).
  AnswerReader(std::size_t expected, double characterMicros, double t15Micros);

  // Bytes that arrived together at `micros`. Bytes past the longest frame
  // are counted, not kept.
  void feed(std::span<const std::uint8_t> bytes, std::uint64_t micros);

  // True once the bytes reach the length the answer's first bytes give.
  bool complete() const { return expected_ != 0 && bytes_.size() >= expected_; }
  // True when the first bytes say no frame of the table starts that way,
  // or leave its end to silence (function 8's query data).
  bool endsOnSilence() const { return endsOnSilence_; }
  bool empty() const { return bytes_.empty() && dropped_ == 0; }
  std::uint64_t lastArrival() const { return last_; }
  std::uint64_t firstArrival() const { return first_; }

  // The answer, up to its length when it is complete (bytes after it are
  // in `extra()`).
  std::span<const std::uint8_t> answer() const;
  std::size_t extra() const;
  // The bytes kept after the answer: the start of what follows it (the
  // answer after the echo of a request).
  std::span<const std::uint8_t> rest() const;
  // Bytes not kept: past the longest frame.
  std::size_t dropped() const { return dropped_; }
  // The MBAP length of a TCP answer whose header announces more than the
  // longest TCP frame, 0 otherwise. Such an answer ends at its header:
  // `answer()` is the header, and what came after it is only counted
  // (`dropped()`).
  std::size_t mbapLengthOverLimit() const { return mbapLengthOverLimit_; }
  // Silences longer than t1.5 inside the answer, at most one per chunk
  // kept, so bounded by the longest frame too.
  const std::vector<Gap>& gaps() const { return gaps_; }

private:
  void updateLength();

  Framing framing_;
  bool fixed_;
  double characterMicros_;
  double t15Micros_;
  std::vector<std::uint8_t> bytes_;
  std::vector<Gap> gaps_;
  std::size_t expected_ = 0;
  std::size_t dropped_ = 0;
  std::size_t mbapLengthOverLimit_ = 0;
  bool endsOnSilence_ = false;
  std::uint64_t first_ = 0;
  std::uint64_t last_ = 0;
};

// How an answer fails to be the one its request calls for. A slave that
// is not the one asked, a function that is neither the request's nor its
// exception, a read whose byte count is not the quantity asked for, or a
// write whose reply does not repeat the request's address and value (5, 6)
// or address and quantity (15, 16).
struct AnswerMismatch {
  enum class Kind : std::uint8_t { None, Slave, Function, ByteCount, Echo };
  Kind kind = Kind::None;
  unsigned expected = 0;
  unsigned found = 0;
};

// `request` and `answer` are each a slave and a PDU. An exception of the
// request's function is no mismatch.
AnswerMismatch matchAnswer(std::span<const std::uint8_t> request, std::span<const std::uint8_t> answer);

}  // namespace modbus
