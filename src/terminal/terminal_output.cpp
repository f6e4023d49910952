#include "terminal/terminal_output.hpp"

#include "terminal/signals.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace terminal {
namespace {

// How often the last bytes are tried again, a moment apart, when the
// terminal takes nothing: a write that does not wait takes nothing while
// another process writes to the terminal (the shell reporting the stopped
// job while the tool gives the terminal back from the background). After
// that, at most a tenth of a second, the terminal is taken to have stopped
// reading.
constexpr int kFinishTries = 50;
constexpr int kFinishWaitMs = 2;

}  // namespace

// A terminal that does not read holds what was sent in the kernel's queue,
// and the tool holds the rest: both go, so that what follows arrives. From
// the background the kernel's queue may hold the shell's own output (its
// report of the stopped job): only the tool's goes then.
void TerminalOutput::discardQueued() {
  pending_.clear();
  if (inForeground(fd_)) tcflush(fd_, TCOFLUSH);
}

void TerminalOutput::finish(std::string_view bytes) {
  if (writeError_ != 0) return;
  // Bytes still waiting: the terminal is not keeping up, and the end does
  // not wait for it.
  if (!pending_.empty()) discardQueued();
  std::size_t done = 0;
  for (int tries = 1; !writeSome(bytes.data(), bytes.size(), done) && writeError_ == 0; ++tries) {
    if (tries == kFinishTries) {
      // The kernel's queue is full: it goes, and these bytes go again whole.
      discardQueued();
      done = 0;
      writeSome(bytes.data(), bytes.size(), done);
      return;
    }
    poll(nullptr, 0, kFinishWaitMs);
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

}  // namespace terminal
