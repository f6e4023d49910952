#include "modbus/receiver.hpp"

#include <algorithm>

#include "modbus/framing.hpp"

namespace modbus {

AnswerReader::AnswerReader(Framing framing, double characterMicros, double t15Micros)
    : framing_(framing), fixed_(false), characterMicros_(characterMicros), t15Micros_(t15Micros) {
  bytes_.reserve(kMaxFrameBytes);
}

AnswerReader::AnswerReader(std::size_t expected, double characterMicros, double t15Micros)
    : framing_(Framing::Rtu),
      fixed_(true),
      characterMicros_(characterMicros),
      t15Micros_(t15Micros),
      expected_(std::min(expected, kMaxFrameBytes)) {
  bytes_.reserve(kMaxFrameBytes);
}

void AnswerReader::feed(std::span<const std::uint8_t> bytes, std::uint64_t micros) {
  if (bytes.empty()) return;
  if (mbapLengthOverLimit_ != 0) {
    dropped_ += bytes.size();
    return;
  }
  if (empty()) {
    first_ = micros;
  } else if (characterMicros_ > 0 && bytes_.size() < kMaxFrameBytes) {
    // The silence before these bytes: the time since the last ones came,
    // less the time these took on the line after it. Without a line (TCP,
    // no character time) the spacing of segments is no silence.
    const double onLine = characterMicros_ * static_cast<double>(bytes.size());
    const double since = static_cast<double>(micros - last_);
    if (since - onLine > t15Micros_) {
      gaps_.push_back({bytes_.size(), static_cast<std::uint64_t>(since - onLine)});
    }
  }
  last_ = micros;
  const std::size_t kept = std::min(bytes.size(), kMaxFrameBytes - bytes_.size());
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
  dropped_ += bytes.size() - kept;
  if (!fixed_) updateLength();
}

void AnswerReader::updateLength() {
  if (expected_ != 0 || endsOnSilence_) return;
  // A TCP header that announces more than any frame: what follows it is
  // no answer worth reading.
  if (framing_ == Framing::Tcp && bytes_.size() >= kMbapSize - 1 && bytes_[2] == 0 && bytes_[3] == 0) {
    const std::size_t length = std::size_t{bytes_[4]} << 8U | bytes_[5];
    if (length > kMaxMbapLength) {
      mbapLengthOverLimit_ = length;
      if (bytes_.size() > kMbapSize) {
        dropped_ += bytes_.size() - kMbapSize;
        bytes_.resize(kMbapSize);
      }
      return;
    }
  }
  const FrameLength length = frameLengths(bytes_, framing_).reply;
  switch (length.status) {
    case FrameLength::Status::Complete:
      // A count that makes it longer than any frame is no frame's: its
      // end is left to silence, as for bytes the table cannot read.
      if (length.bytes > kMaxFrameBytes) {
        endsOnSilence_ = true;
      } else {
        expected_ = length.bytes;
      }
      break;
    case FrameLength::Status::NeedMore:
      break;
    case FrameLength::Status::Open:
    case FrameLength::Status::NotAFrame:
      endsOnSilence_ = true;
      break;
  }
}

std::span<const std::uint8_t> AnswerReader::answer() const {
  const std::span<const std::uint8_t> all(bytes_);
  return complete() ? all.first(expected_) : all;
}

std::span<const std::uint8_t> AnswerReader::rest() const {
  return complete() ? std::span<const std::uint8_t>(bytes_).subspan(expected_) : std::span<const std::uint8_t>();
}

std::size_t AnswerReader::extra() const { return complete() ? bytes_.size() - expected_ + dropped_ : dropped_; }

AnswerMismatch matchAnswer(std::span<const std::uint8_t> request, std::span<const std::uint8_t> answer) {
  using Kind = AnswerMismatch::Kind;
  if (request.size() < 2 || answer.size() < 2) return {};
  if (answer[0] != request[0]) return {Kind::Slave, request[0], answer[0]};
  const std::uint8_t function = request[1];
  // A request whose code has the exception bit is a test frame: any
  // function may come back.
  if ((function & kExceptionBit) != 0) return {};
  if (answer[1] != function && answer[1] != (function | kExceptionBit)) return {Kind::Function, function, answer[1]};
  if (answer[1] != function) return {};
  // The same bytes of both, from `from` for `count` bytes.
  auto repeated = [&](std::size_t from, std::size_t count) {
    return request.size() >= from + count && answer.size() >= from + count &&
           std::equal(request.begin() + static_cast<std::ptrdiff_t>(from),
                      request.begin() + static_cast<std::ptrdiff_t>(from + count),
                      answer.begin() + static_cast<std::ptrdiff_t>(from));
  };
  switch (function) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 23: {
      // The quantity read follows the first address in each of them.
      if (request.size() < 6 || answer.size() < 3) return {};
      const unsigned quantity = unsigned{request[4]} << 8U | request[5];
      const unsigned expected = function <= 2 ? (quantity + 7) / 8 : 2 * quantity;
      if (answer[2] != expected) return {Kind::ByteCount, expected, answer[2]};
      return {};
    }
    case 5:
    case 6:
    case 15:
    case 16:
      // The address, then the value (5, 6) or the quantity (15, 16).
      return repeated(2, 4) ? AnswerMismatch{} : AnswerMismatch{Kind::Echo, 0, 0};
    default:
      return {};
  }
}

}  // namespace modbus
