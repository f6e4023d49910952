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

}  // namespace modbus
