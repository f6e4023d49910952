/*
 * Writes text to a descriptor in full and reports a failed write on standard error, returning the
 * exit status for it.
 */
#include "streams/process_output.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "streams/messages.hpp"

namespace terminal {

int writeAll(int fd, std::string_view text) {
  int error = 0;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      // The wait has no time limit. If a signal interrupts it, write is simply tried again.
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    // A write that returns 0 sets no errno, so EIO stands for it; after a failed poll, errno is
    // the one poll set.
    error = n < 0 ? errno : EIO;
    break;
  }

  return error;
}

int reportWriteFailure(std::string_view what, int error) {
  std::string message =
      "impossible d'\xc3\xa9"
      "crire ";
  message += what;
  message += " : ";
  message += std::strerror(error);
  writeMessage(message);
  return kWriteFailedStatus;
}

}  // namespace terminal
