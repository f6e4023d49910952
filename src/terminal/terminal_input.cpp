#include "terminal/terminal_input.hpp"

namespace terminal {

bool TerminalInput::deliver(Clock::time_point now, console::InputSink& sink) {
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

bool TerminalInput::bytesRead(std::string_view bytes, Clock::time_point now, console::InputSink& sink) {
  if (ended_) return false;
  decoder_.feed(bytes);
  return deliver(now, sink);
}

bool TerminalInput::inputClosed(console::InputSink& sink) {
  if (ended_) return false;
  ended_ = true;
  decoder_.flush();
  deliver(Clock::time_point{}, sink);
  sink.inputEnded();
  return true;
}

std::optional<TerminalInput::Clock::time_point> TerminalInput::heldUntil() const {
  if (!heldSince_) return std::nullopt;
  const bool string = decoder_.hold() == KeyDecoder::Hold::String;
  return *heldSince_ + (string ? kStringTimeout : kSequenceTimeout);
}

bool TerminalInput::expire(Clock::time_point now, console::InputSink& sink) {
  const std::optional<Clock::time_point> until = heldUntil();
  if (!until || now < *until) return false;
  decoder_.flush();
  return deliver(now, sink);
}

bool TerminalInput::signalled(const PendingSignals& signals, console::InputSink& sink) {
  bool acted = false;
  if (signals.interrupt || signals.terminate) {
    sink.breakPressed();
    acted = true;
  }
  if (signals.hangup) hungUp_ = true;
  if (signals.terminate) {
    if (!ended_) {
      ended_ = true;
      sink.inputEnded();
    }
    sink.endRequested();
  }
  if (hungUp_) return acted;
  // Ctrl-Z is carried out whole by the events (the terminal session), the
  // continue that ends it included.
  if (signals.suspend) {
    events_.suspend();
  } else if (signals.continued) {
    events_.continued();
  }
  if (signals.resize) events_.resized();
  return acted;
}

void TerminalInput::discard() {
  decoder_.flush();
  while (decoder_.next()) {
  }
  heldSince_.reset();
}

}  // namespace terminal
