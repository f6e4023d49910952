#include "terminal/terminal_input.hpp"

namespace terminal {

bool TerminalInput::bytesRead(std::string_view bytes, Clock::time_point now, console::InputSink& sink) {
  if (ended_) return false;
  return keys_.feed(bytes, now, sink);
}

bool TerminalInput::inputClosed(console::InputSink& sink) {
  if (ended_) return false;
  ended_ = true;
  keys_.finish(sink);
  sink.inputEnded();
  return true;
}

bool TerminalInput::expire(Clock::time_point now, console::InputSink& sink) { return keys_.expire(now, sink); }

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
  if (signals.suspend) {
    events_.suspend();
    if (stop_) stop_();
    events_.resumed();
  } else if (signals.resumed) {
    // Continued after a stop the tool did not see coming (SIGSTOP): the
    // shell has set the terminal its own way meanwhile, so it is put back
    // and set up again whole.
    events_.suspend();
    events_.resumed();
  }
  if (signals.resize) events_.resized();
  return acted;
}

}  // namespace terminal
