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
  } else if (!heldSince_ || decoder_.holdStart() != heldFrom_ || decoder_.hold() == KeyDecoder::Hold::String) {
    // A new sequence or string began in the bytes that came now, or more of
    // a string came: a string, of any length, is given up only after a
    // silence.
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
  // An end asked for wins over a stop or a resume that came with it.
  if (hungUp_ || signals.terminate) return acted;
  if (signals.suspend) {
    events_.suspend();
    acted |= continued(jobs_.stop ? jobs_.stop(true) : PendingSignals{.resumed = true}, true, sink);
  } else if (signals.resumed) {
    // Continued after a stop the tool did not see coming (SIGSTOP): the
    // shell has set the terminal its own way meanwhile, so it is put back
    // and set up again whole.
    acted |= continued(PendingSignals{.resumed = true}, false, sink);
  } else if (signals.resize) {
    events_.resized();
  }
  return acted;
}

// `during`: what came while the process was stopped; `givenBack`: the
// terminal was put back before the stop.
bool TerminalInput::continued(PendingSignals during, bool givenBack, console::InputSink& sink) {
  bool acted = false;
  for (;;) {
    const bool resumed = during.resumed;
    // Resuming redraws the whole screen at its size anyway.
    during.suspend = during.resumed = during.resize = false;
    acted |= signalled(during, sink);
    // Asked to end while stopped: the terminal, given back, stays so.
    if (during.terminate || hungUp_) return acted;
    // Not continued (the stop was discarded), or in the foreground: go on.
    if (!resumed || !jobs_.inForeground || jobs_.inForeground()) break;
    during = jobs_.stop(false);
  }
  if (!givenBack) events_.suspend();
  events_.resumed();
  return acted;
}

void TerminalInput::discard() {
  decoder_.flush();
  while (decoder_.next()) {
  }
  heldSince_.reset();
}

}  // namespace terminal
