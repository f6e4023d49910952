#include "terminal/terminal_output.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "terminal/own_terminal.hpp"
#include "terminal/signals.hpp"
#include "terminal/tty_mode.hpp"

namespace terminal {

std::atomic<TerminalOutput*> TerminalOutput::crashTarget{nullptr};
static_assert(std::atomic<TerminalOutput*>::is_always_lock_free);

TerminalOutput::TerminalOutput(int fd) : fd_(fd) {
  // A descriptor of the tool's own, so that writes never block while the
  // one the shell shares is left as it is.
  if (const int own = openOwnTerminal(fd, O_WRONLY | O_NONBLOCK); own >= 0) {
    fd_ = own;
    ownFd_ = true;
  }
}

TerminalOutput::~TerminalOutput() {
  close();
  if (ownFd_) ::close(fd_);
}

void TerminalOutput::open() {
  open_ = true;
  crashTarget.store(this);
  setCrashRestorer(&TerminalOutput::restoreAfterCrash);
}

void TerminalOutput::setRestoreBytes(const std::string& bytes) {
  restoreLength_ = 0;
  const std::size_t length = std::min(bytes.size(), restore_.size());
  std::memcpy(restore_.data(), bytes.data(), length);
  restoreLength_ = static_cast<std::sig_atomic_t>(length);
}

// A terminal that does not read holds what was sent in the kernel's queue,
// and the tool holds the rest: both go, so that what follows arrives.
void TerminalOutput::discardQueued() {
  pending_.clear();
  tcflush(fd_, TCOFLUSH);
}

void TerminalOutput::close() {
  if (!open_) return;
  open_ = false;
  setCrashRestorer(&TtyMode::restoreFromSignal);
  crashTarget.store(nullptr);
  if (writeError_ != 0) return;
  // Bytes still waiting: the terminal is not keeping up, and the end does
  // not wait for it.
  if (!pending_.empty()) discardQueued();
  const auto length = static_cast<std::size_t>(restoreLength_);
  std::size_t done = 0;
  if (!writeSome(restore_.data(), length, done) && writeError_ == 0) {
    // The kernel's queue is full: it goes, and the restore bytes with it.
    discardQueued();
    done = 0;
    writeSome(restore_.data(), length, done);
  }
}

// Writes from bytes + done on while the terminal takes them; true once all
// has gone, false when it takes no more for now or the write failed.
bool TerminalOutput::writeSome(const char* bytes, std::size_t size, std::size_t& done) {
  while (done < size) {
    const ssize_t n = write(fd_, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return false;
    } else {
      // The terminal is gone: nothing more can be shown.
      writeError_ = n < 0 ? errno : EIO;
      return false;
    }
  }
  return true;
}

void TerminalOutput::send(const std::string& bytes) {
  if (bytes.empty() || writeError_ != 0) return;
  if (!pending_.empty()) {
    pending_ += bytes;
    return;
  }
  std::size_t done = 0;
  if (!writeSome(bytes.data(), bytes.size(), done) && writeError_ == 0) pending_.assign(bytes, done);
}

void TerminalOutput::flush() {
  std::size_t done = 0;
  writeSome(pending_.data(), pending_.size(), done);
  pending_.erase(0, writeError_ != 0 ? pending_.size() : done);
}

// From a signal handler: only async-signal-safe calls. What the terminal
// has not taken goes first, so that the restore bytes are not stuck behind it.
void TerminalOutput::restoreAfterCrash() {
  if (const TerminalOutput* output = crashTarget.load()) {
    tcflush(output->fd_, TCOFLUSH);
    [[maybe_unused]] const ssize_t n =
        write(output->fd_, output->restore_.data(), static_cast<std::size_t>(output->restoreLength_));
  }
  TtyMode::restoreFromSignal();
}

}  // namespace terminal
