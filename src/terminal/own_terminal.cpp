#include "terminal/own_terminal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace terminal {
namespace {

// Devices whose name stands for some other terminal: /dev/tty (5:0), the
// console (5:1), the pseudo-terminal multiplexer (5:2), whose every open
// makes a new pair, and the current virtual terminal (4:0).
bool namesAnotherDevice(dev_t device) {
  const unsigned majorNumber = major(device);
  const unsigned minorNumber = minor(device);
  return (majorNumber == 5 && minorNumber <= 2) || (majorNumber == 4 && minorNumber == 0);
}

}  // namespace

int aboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

int openOwnTerminal(int fd, int flags) {
  if (isatty(fd) == 0) return -1;
  struct stat was {};
  if (fstat(fd, &was) != 0 || !S_ISCHR(was.st_mode) || namesAnotherDevice(was.st_rdev)) return -1;
  const char* path = ttyname(fd);
  if (path == nullptr) return -1;
  // Opened without blocking, so that a line without carrier cannot hold the
  // start up; the flag is then set as asked.
  const int own = aboveStandardStreams(open(path, flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (own < 0) return -1;
  struct stat is {};
  const bool same = fstat(own, &is) == 0 && S_ISCHR(is.st_mode) && is.st_rdev == was.st_rdev;
  const bool flagsSet = (flags & O_NONBLOCK) != 0 || fcntl(own, F_SETFL, fcntl(own, F_GETFL) & ~O_NONBLOCK) == 0;
  if (!same || !flagsSet) {
    close(own);
    return -1;
  }
  return own;
}

}  // namespace terminal
