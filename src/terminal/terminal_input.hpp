// What the host makes of the bytes it reads and of the signals it is told
// of, apart from the waiting itself: keys decoded with their timeouts, and
// what Ctrl-Break, a request to end, a hang-up, a resize, a suspension and
// a continuation do. It reads neither the clock nor the terminal, so tests
// and fuzz targets drive it with any bytes at any times.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.hpp"
#include "keys/key_decoder.hpp"
#include "keys/timed_decoder.hpp"
#include "terminal/signals.hpp"

namespace terminal {

// What a realisation does for the terminal's own events, as the host tells
// it; every method does nothing unless overridden.
class TerminalEvents {
public:
  virtual ~TerminalEvents() = default;
  virtual void resized() {}  // the terminal's size may have changed
  // Ctrl-Z: puts the terminal back, stops the process, and once it
  // continues sets the terminal up again and redraws.
  virtual void suspend() {}
  // Continued after a stop the tool did not see coming: sets the terminal
  // up again whole and redraws.
  virtual void continued() {}
  // Output the terminal has not taken yet: while this gives a descriptor
  // (else -1) the host also wakes when it can take more, and calls
  // outputWritable().
  virtual int pendingOutputFd() { return -1; }
  virtual void outputWritable() {}
};

class TerminalInput {
public:
  using Clock = keys::TimedDecoder::Clock;

  // How long held bytes wait for the rest (keys/timed_decoder.hpp).
  static constexpr Clock::duration kSequenceTimeout = keys::TimedDecoder::kSequenceTimeout;
  static constexpr Clock::duration kStringTimeout = keys::TimedDecoder::kStringTimeout;

  explicit TerminalInput(TerminalEvents& events) : events_(events) {}

  keys::KeyDecoder& decoder() { return keys_.decoder(); }
  // No key will come again: the input is closed, or the tool was asked to
  // end.
  bool ended() const { return ended_; }

  // Bytes read at `now`. Delivers the keys they complete; true when any.
  bool bytesRead(std::string_view bytes, Clock::time_point now, console::InputSink& sink);
  // The input is gone (end of file, a terminal that hung up, a descriptor
  // not open): what is held is decoded as complete, then the end of input.
  bool inputClosed(console::InputSink& sink);
  // When what is held has waited long enough for the rest; nothing when
  // nothing is held.
  std::optional<Clock::time_point> heldUntil() const { return keys_.heldUntil(); }
  // Once heldUntil() has come: decodes what is held as complete.
  bool expire(Clock::time_point now, console::InputSink& sink);
  // The signals that came. Ctrl-Break (SIGINT) sets the break mark;
  // SIGTERM and SIGHUP set it too, end the input and ask the tool to end
  // at once, wherever it waits; the terminal's own events go to the events,
  // except once the terminal has hung up. True when the tool has something
  // to act on.
  bool signalled(const PendingSignals& signals, console::InputSink& sink);
  // Ctrl-Break: every key not yet delivered is dropped, held bytes too.
  void discard() { keys_.discard(); }

private:
  TerminalEvents& events_;
  keys::TimedDecoder keys_;
  bool ended_ = false;
  bool hungUp_ = false;
};

}  // namespace terminal
