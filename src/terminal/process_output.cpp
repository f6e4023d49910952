#include "terminal/process_output.hpp"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include "terminal/messages.hpp"

namespace terminal {

int writeAll(int fd, std::string_view text) {
  // SIGPIPE is held back while writing; one this write raised is taken
  // away again, so that only the EPIPE failure remains.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);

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
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    error = n < 0 ? errno : EIO;
    break;
  }

  if (error == EPIPE && sigismember(&pendingBefore, SIGPIPE) == 0) {
    const timespec noWait{};
    sigtimedwait(&pipeSignal, nullptr, &noWait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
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
