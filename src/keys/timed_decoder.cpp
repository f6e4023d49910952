#include "keys/timed_decoder.hpp"

namespace keys {

bool TimedDecoder::deliver(Clock::time_point now, console::InputSink& sink) {
  bool delivered = false;
  while (const std::optional<console::Key> key = decoder_.next()) {
    sink.keyTyped(*key);
    delivered = true;
  }
  if (decoder_.hold() == KeyDecoder::Hold::None) {
    heldSince_.reset();
  } else if (!heldSince_ || decoder_.holdStart() != heldFrom_) {
    // A new sequence or string began in the bytes that came now.
    heldSince_ = now;
    heldFrom_ = decoder_.holdStart();
  }
  return delivered;
}

bool TimedDecoder::feed(std::string_view bytes, Clock::time_point now, console::InputSink& sink) {
  decoder_.feed(bytes);
  return deliver(now, sink);
}

bool TimedDecoder::finish(console::InputSink& sink) {
  decoder_.flush();
  return deliver(Clock::time_point{}, sink);
}

std::optional<TimedDecoder::Clock::time_point> TimedDecoder::heldUntil() const {
  if (!heldSince_) return std::nullopt;
  const bool string = decoder_.hold() == KeyDecoder::Hold::String;
  return *heldSince_ + (string ? kStringTimeout : kSequenceTimeout);
}

bool TimedDecoder::expire(Clock::time_point now, console::InputSink& sink) {
  const std::optional<Clock::time_point> until = heldUntil();
  if (!until || now < *until) return false;
  decoder_.flush();
  return deliver(now, sink);
}

void TimedDecoder::discard() {
  decoder_.flush();
  while (decoder_.next()) {
  }
  heldSince_.reset();
}

}  // namespace keys
