// The standard streams on POSIX descriptors.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>

#include "streams/stream_io.hpp"
#include "streams/streams.hpp"
#include "streams/messages.hpp"

namespace cli {
namespace {

// A descriptor left non-blocking by whoever shares it: wait until it is
// ready rather than take EAGAIN for a failure. False when poll fails.
bool waitFor(int fd, short events) {
  pollfd ready{fd, events, 0};
  for (;;) {
    const int n = ::poll(&ready, 1, -1);
    if (n >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

// SIGPIPE is ignored for the whole process (main): a reader that has gone
// away is a write failure like any other, reported with its status.
void prepareStandardStreams() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
}

std::string textForPeople(std::string_view utf8) { return terminal::messageForLocale(utf8); }

void writeMessageTo(int fd, std::string_view line) { terminal::writeMessage(line, fd); }

int writeOut(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT)) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

long readIn(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLIN)) continue;
    return static_cast<long>(n);
  }
}

}  // namespace cli
