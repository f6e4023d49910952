#include "terminal/terminal_session.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "terminal/own_terminal.hpp"
#include "terminal/signals.hpp"

namespace terminal {
namespace {

bool sameLine(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

}  // namespace

TerminalSession::TerminalSession(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {
  if (isatty(inputFd_) != 0 && tcgetattr(inputFd_, &original_) == 0) lineSaved_ = true;
  if (outputFd_ >= 0) {
    // A descriptor of the tool's own, so that writes never block while the
    // one the shell shares is left as it is; that one itself when the
    // terminal cannot be opened anew.
    ownFd_ = openOwnTerminal(outputFd_, O_WRONLY | O_NONBLOCK);
    output_.emplace(ownFd_ >= 0 ? ownFd_ : outputFd_);
  }
}

TerminalSession::~TerminalSession() {
  end();
  recordLineSettings(-1, nullptr);
  if (ownFd_ >= 0) close(ownFd_);
}

// The closing bytes undo the opening ones, so they go, at the end or from
// a signal, only once the opening has gone: a session that drew nothing
// leaves the terminal's screen and cursor as they were.
void TerminalSession::setClosing(std::string bytes) {
  closing_ = std::move(bytes);
  if (active_ && !openingDue_ && output_) recordClosingBytes(output_->fd(), closing_);
}

void TerminalSession::begin() {
  if (active_) return;
  applyRaw();
  openingDue_ = true;
  active_ = true;
}

// The terminal is given back even when the shell has taken it already: a
// shell reports a job of several processes stopped once one of them is, and
// a kill of that job can end the tool before it has seen its Ctrl-Z. Stopped
// halfway by SIGTTOU, the tool would wait for a continue that never comes.
void TerminalSession::end() {
  if (!active_) return;
  const BackgroundTerminalUse fromTheBackground;
  active_ = false;
  recordClosingBytes(-1, {});
  if (output_ && !openingDue_) output_->finish(closing_);
  openingDue_ = false;
  // From the background, the line settings go back only if they are still
  // the tool's own: settings someone has made since (the shell, stty, the
  // job now in the foreground) are left as they are.
  if (!inForeground(inputFd_)) takeLineAgain();
  restoreLine();
}

// Ctrl-Z, in the order that matters: the terminal back as it was found,
// the process stopped as SIGTSTP's default action stops it, and once it
// continues in the foreground the terminal set up again and everything
// drawn again. An end asked for while it was stopped (kill sends it with
// SIGCONT) wins: the terminal, given back, stays so, and the next wait
// takes the end.
void TerminalSession::suspend() {
  const bool wasActive = active_;
  end();
  // An end that came while the terminal was given back wins too: a shell
  // reports a job of several processes stopped once one of them is, so its
  // kill and SIGCONT may come before this process stops, and a stop after
  // them would last.
  if (SignalEvents::endPending()) return;
  const bool continued = SignalEvents::stopProcess();
  if (!inForegroundOnceContinued(continued)) return;
  takeLineAgain();
  if (!wasActive) return;
  begin();
  if (presenter_ != nullptr) presenter_->redraw();
}

// Continued after a stop the tool did not see coming (SIGSTOP): the shell
// has set the terminal its own way meanwhile, so it is put back and set up
// again whole, once in the foreground.
void TerminalSession::continued() {
  if (!active_ || !inForegroundOnceContinued(true)) return;
  takeLineAgain();
  end();
  begin();
  if (presenter_ != nullptr) presenter_->redraw();
}

// Continued in the background (bg), the terminal is the shell's: the
// process stops again, as a read of the terminal from there would stop it,
// until it is continued in the foreground. False when an end is asked for
// meanwhile, or when a stop does not happen (no shell can continue it) and
// the process is still in the background.
bool TerminalSession::inForegroundOnceContinued(bool continued) const {
  for (;;) {
    if (SignalEvents::endPending()) return false;
    if (inForeground(inputFd_)) return true;
    if (!continued) return false;
    continued = SignalEvents::stopProcess(SIGTTIN);
  }
}

void TerminalSession::resized() {
  if (active_ && presenter_ != nullptr) presenter_->resized();
}

int TerminalSession::pendingOutputFd() { return active_ && waiting() ? output_->fd() : -1; }

void TerminalSession::outputWritable() {
  if (!output_) return;
  output_->flush();
  if (!output_->waiting() && presenter_ != nullptr) presenter_->outputTaken();
}

void TerminalSession::send(const std::string& bytes) {
  if (!active_ || !output_) return;
  if (openingDue_) {
    openingDue_ = false;
    output_->send(opening_ + bytes);
    recordClosingBytes(output_->fd(), closing_);
  } else {
    output_->send(bytes);
  }
}

std::optional<WindowSize> TerminalSession::windowSize() const {
  struct winsize size {};
  if (outputFd_ < 0 || ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return WindowSize{size.ws_row, size.ws_col};
}

// Keys one at a time, unechoed and untranslated, with no flow control and
// no quit key, so that Ctrl-S, Ctrl-Q and Ctrl-\ reach the tool; the
// interrupt and suspend keys still signal.
void TerminalSession::applyRaw() {
  if (!lineSaved_) return;
  termios raw = original_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK | BRKINT);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  // Ctrl-\ is a key of the console (code 28), not the quit signal.
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // At once, not after the output drains: the output settings are not
  // changed, and a terminal that has stopped reading must not hold the
  // tool (its signals are let in only inside its wait).
  tcsetattr(inputFd_, TCSANOW, &raw);
  // As the terminal holds them, to know them again.
  if (tcgetattr(inputFd_, &rawLine_) != 0) rawLine_ = raw;
  raw_ = true;
  recordLineSettings(inputFd_, &original_);
}

// After a stop, the line settings the terminal has now are the ones to
// give back at the end: whoever had the terminal meanwhile (the shell, a
// user typing stty) may have changed them. Unless they are still the
// tool's own raw ones: then nothing else had the terminal.
void TerminalSession::takeLineAgain() {
  if (!lineSaved_) return;
  termios now{};
  if (tcgetattr(inputFd_, &now) != 0) return;
  if (raw_ && sameLine(now, rawLine_)) return;
  original_ = now;
  if (raw_) recordLineSettings(inputFd_, &original_);
}

// Only what applyRaw() changed is put back: the session touches the line
// settings only while it has them. The way back for a crash goes with them,
// so that a signal that ends the tool while it is stopped leaves the line
// as the shell has it.
void TerminalSession::restoreLine() {
  if (!raw_) return;
  recordLineSettings(-1, nullptr);
  tcsetattr(inputFd_, TCSANOW, &original_);
  raw_ = false;
}

}  // namespace terminal
