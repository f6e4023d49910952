// The key decoder with the timing of what it holds, the same for a terminal
// and for a pipe or a file on every system: bytes that may begin a longer
// sequence wait for the rest, counted from the arrival of their first byte,
// and Ctrl-Break drops every key not yet delivered. It reads no clock: the
// caller says when bytes came and what time it is, so tests and fuzz
// targets drive it with any bytes at any times.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "keys/key_decoder.hpp"
#include "platform/platform.hpp"

namespace keys {

class TimedDecoder {
public:
  using Clock = std::chrono::steady_clock;

  // How long held bytes wait for the rest: the start of an escape sequence
  // or of a character (a lone ESC is the Esc key after this), and a control
  // string.
  static constexpr Clock::duration kSequenceTimeout = std::chrono::milliseconds(25);
  static constexpr Clock::duration kStringTimeout = std::chrono::milliseconds(100);

  KeyDecoder& decoder() { return decoder_; }

  // Bytes that came at `now`. Delivers the keys they complete to `sink`;
  // true when any.
  bool feed(std::string_view bytes, Clock::time_point now, console::InputSink& sink);
  // No byte will come again: what is held is decoded as complete and
  // delivered; true when any key was.
  bool finish(console::InputSink& sink);
  // When what is held has waited long enough for the rest; nothing when
  // nothing is held.
  std::optional<Clock::time_point> heldUntil() const;
  // Once heldUntil() has come: decodes what is held as complete and
  // delivers it; true when any key was.
  bool expire(Clock::time_point now, console::InputSink& sink);
  // Ctrl-Break: every key not yet delivered is dropped, held bytes too.
  void discard();

private:
  bool deliver(Clock::time_point now, console::InputSink& sink);

  KeyDecoder decoder_;
  // When the first byte of what is held came, and where it is in the stream.
  std::optional<Clock::time_point> heldSince_;
  std::uint64_t heldFrom_ = 0;
};

}  // namespace keys
