#include "terminal/tty_mode.hpp"

#include <unistd.h>

#include <csignal>

namespace terminal {
namespace {

int gFd = -1;
termios gOriginal{};
volatile std::sig_atomic_t gHaveOriginal = 0;

}  // namespace

TtyMode::TtyMode(int fd) : fd_(fd) {
  if (isatty(fd_) != 0 && tcgetattr(fd_, &original_) == 0) {
    saved_ = true;
    gFd = fd_;
    gOriginal = original_;
    gHaveOriginal = 1;
  }
}

TtyMode::~TtyMode() {
  restore();
  if (gFd == fd_) gHaveOriginal = 0;
}

void TtyMode::applyRaw() {
  if (!saved_) return;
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
  tcsetattr(fd_, TCSANOW, &raw);
  raw_ = true;
}

// Only what applyRaw() changed is put back: a tool that gave the terminal
// back before it stopped, and ends in the background, must not touch it
// (a change from there would stop it again).
void TtyMode::restore() {
  if (!saved_ || !raw_) return;
  tcsetattr(fd_, TCSANOW, &original_);
  raw_ = false;
}

void TtyMode::restoreFromSignal() {
  if (gHaveOriginal != 0) tcsetattr(gFd, TCSANOW, &gOriginal);
}

}  // namespace terminal
