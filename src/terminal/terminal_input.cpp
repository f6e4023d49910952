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
  // An end asked for wins over a Ctrl-Z or a continue taken with it: kill
  // sends SIGCONT after its signal to a stopped job, and that SIGCONT
  // discards a Ctrl-Z not yet taken. The tool ends; stopping again in the
  // background, it would wait for a continue that never comes.
  if (hungUp_ || signals.terminate) return acted;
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

}  // namespace terminal
