// The line on Linux: a serial device through termios, a TCP connection
// through sockets. Every wait is one ppoll until the deadline, with the
// caught signals let through only there, so a Ctrl-C can neither be lost
// between a check and the wait nor end the program before the device's
// settings are back.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>

#include "line/line.hpp"

namespace line {

namespace {

volatile std::sig_atomic_t caught = 0;
sigset_t waitMask;  // the mask during ppoll: the one before the guard
bool guarded = false;

extern "C" void noteSignal(int signal) { caught = signal; }

// The signals that end a process by default and come from outside it: a
// key (Ctrl-C, Ctrl-\\), a kill, a shell, a supervisor or a timer. SIGPIPE
// is ignored by the program as a whole.
constexpr std::array<int, 7> kGuardedSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
std::array<struct sigaction, kGuardedSignals.size()> previousActions{};
sigset_t previousMask;

Error errorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return {Fault::NotFound, error};
    case EACCES:
    case EPERM:
      return {Fault::PermissionDenied, error};
    case EBUSY:
    case EWOULDBLOCK:
      return {Fault::Busy, error};
    case ENOTTY:
    case EISDIR:
      return {Fault::NotASerialLine, error};
    case ECONNREFUSED:
      return {Fault::Refused, error};
    case ETIMEDOUT:
      return {Fault::TimedOut, error};
    case ECONNRESET:
      return {Fault::Reset, error};
    case EIO:
    case EPIPE:
      return {Fault::Closed, error};
    case EINTR:
      return {Fault::Interrupted, error};
    default:
      return {Fault::Failed, error};
  }
}

// The line's descriptor moved above the standard streams'. With one of
// them closed, the line would take its number, and what the program writes
// for the user would go onto the line.
int aboveStandardStreams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

// Waits for `events` on `fd` until the deadline; the revents, 0 when the
// deadline came, -1 with errno (EINTR for a caught signal).
int waitFor(int fd, short events, std::uint64_t deadlineMicros) {
  pollfd entry{fd, events, 0};
  for (;;) {
    if (caught != 0) {
      errno = EINTR;
      return -1;
    }
    const std::uint64_t now = nowMicros();
    const std::uint64_t left = deadlineMicros > now ? deadlineMicros - now : 0;
    const timespec timeout{static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000 * 1000)};
    const int ready = ppoll(&entry, fd < 0 ? 0 : 1, &timeout, guarded ? &waitMask : nullptr);
    if (ready > 0) return entry.revents;
    if (ready < 0 && errno != EINTR) return -1;
    if (ready < 0 && caught != 0) return -1;
    if (ready == 0 && nowMicros() >= deadlineMicros) return 0;
  }
}

// Whether `fd` is the terminal the program runs from: its controlling
// terminal by any name (/dev/tty included), or the terminal of a standard
// stream. Taking it as a line would set the user's terminal raw, write the
// request on it and read the user's keys, Ctrl-C among them, as the answer.
bool isOwnTerminal(int fd, const struct stat& status) {
  if (tcgetsid(fd) >= 0) return true;
  for (int standard = 0; standard <= 2; ++standard) {
    struct stat other {};
    if (isatty(standard) != 0 && fstat(standard, &other) == 0 && other.st_rdev == status.st_rdev) return true;
  }
  return false;
}

// Every speed termios names; a speed outside it is B0, refused.
speed_t speedOf(std::uint32_t baud) {
  struct Speed {
    std::uint32_t baud;
    speed_t speed;
  };
  static constexpr std::array<Speed, 30> kSpeeds{{
      {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
      {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
      {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
      {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
      {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
  }};
  for (const Speed& speed : kSpeeds) {
    if (speed.baud == baud) return speed.speed;
  }
  return B0;
}

// Reads what is there, or waits for it.
Line::Received receiveFrom(int fd, std::span<std::uint8_t> into, std::uint64_t deadlineMicros, bool socket) {
  for (;;) {
    const ssize_t count = socket ? recv(fd, into.data(), into.size(), 0) : read(fd, into.data(), into.size());
    if (count > 0) return {static_cast<std::size_t>(count), {}};
    if (count == 0) return {0, {Fault::Closed, 0}};
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return {0, errorOf(errno)};
    const int events = waitFor(fd, POLLIN, deadlineMicros);
    if (events < 0) return {0, errorOf(errno)};
    if (events == 0) return {0, {}};
    // A hang-up with nothing left to read: the next read says so.
  }
}

Error sendTo(int fd, std::span<const std::uint8_t> bytes, bool socket) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                 : write(fd, bytes.data() + done, bytes.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return errorOf(errno);
    // A full output queue: wait until it takes more (a second at most per piece).
    const int events = waitFor(fd, POLLOUT, nowMicros() + 1000000);
    if (events < 0) return errorOf(errno);
    if (events == 0) return {Fault::TimedOut, ETIMEDOUT};
    if ((events & (POLLERR | POLLHUP)) != 0 && (events & POLLOUT) == 0) return {Fault::Closed, EIO};
  }
  return {};
}

class SerialLine final : public Line {
public:
  SerialLine(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  ~SerialLine() override {
    // Settings back as found, then the port let go.
    tcsetattr(fd_, TCSANOW, &saved_);
    ioctl(fd_, TIOCNXCL);
    flock(fd_, LOCK_UN);
    close(fd_);
  }

  void discardInput() override { tcflush(fd_, TCIFLUSH); }

  Error send(std::span<const std::uint8_t> bytes) override {
    if (const Error error = sendTo(fd_, bytes, false); error.failed()) return error;
    // tcdrain blocks without a deadline; a pty that lost its other end
    // returns at once, a real port in the frame's time on the line.
    if (tcdrain(fd_) != 0 && errno != EINTR) return errorOf(errno);
    return {};
  }

  Received receive(std::span<std::uint8_t> into, std::uint64_t deadlineMicros) override {
    return receiveFrom(fd_, into, deadlineMicros, false);
  }

private:
  int fd_;
  termios saved_;
};

class TcpLine final : public Line {
public:
  explicit TcpLine(int fd) : fd_(fd) {}
  ~TcpLine() override { close(fd_); }

  void discardInput() override {
    std::array<std::uint8_t, 512> dropped{};
    while (recv(fd_, dropped.data(), dropped.size(), MSG_DONTWAIT) > 0) {
    }
  }
  Error send(std::span<const std::uint8_t> bytes) override { return sendTo(fd_, bytes, true); }
  Received receive(std::span<std::uint8_t> into, std::uint64_t deadlineMicros) override {
    return receiveFrom(fd_, into, deadlineMicros, true);
  }

private:
  int fd_;
};

}  // namespace

std::string systemMessage(int systemError) { return std::strerror(systemError); }

std::uint64_t nowMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000U + static_cast<std::uint64_t>(now.tv_nsec) / 1000U;
}

Opened openSerial(const std::string& device, const SerialSettings& settings) {
  const int fd = aboveStandardStreams(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd < 0) return {nullptr, errorOf(errno)};
  auto fail = [fd](Error error) {
    close(fd);
    return Opened{nullptr, error};
  };
  struct stat status {};
  if (fstat(fd, &status) != 0) return fail(errorOf(errno));
  if (!S_ISCHR(status.st_mode)) return fail({Fault::NotASerialLine, ENOTTY});
  if (isOwnTerminal(fd, status)) return fail({Fault::OwnTerminal, EBUSY});
  termios saved{};
  if (tcgetattr(fd, &saved) != 0)
    return fail(errno == ENOTTY || errno == EINVAL ? Error{Fault::NotASerialLine, ENOTTY} : errorOf(errno));
  // Another crc16calc, or a program that locks its port the same way.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errorOf(errno == EWOULDBLOCK ? EBUSY : errno));
  // Later opens of the device are refused until the line is closed.
  if (ioctl(fd, TIOCEXCL) != 0) return fail(errorOf(errno));
  const speed_t speed = speedOf(settings.baud);
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  raw.c_cflag |= CS8 | CLOCAL | CREAD;
  if (settings.parity != Parity::None) raw.c_cflag |= PARENB;
  if (settings.parity == Parity::Odd) raw.c_cflag |= PARODD;
  if (settings.stopBits == 2) raw.c_cflag |= CSTOPB;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  // With O_NONBLOCK, VMIN 1 makes a read with nothing to give fail with
  // EAGAIN, so that a read of 0 bytes means a hang-up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (speed == B0 || cfsetispeed(&raw, speed) != 0 || cfsetospeed(&raw, speed) != 0 ||
      tcsetattr(fd, TCSANOW, &raw) != 0) {
    ioctl(fd, TIOCNXCL);
    return fail({Fault::BadSettings, speed == B0 ? EINVAL : errno});
  }
  return {std::make_unique<SerialLine>(fd, saved), {}};
}

Opened openTcp(const TcpAddress& address, std::uint64_t deadlineMicros) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address.port);
  if (getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found) != 0) return {nullptr, {Fault::NotFound, 0}};
  Error last{Fault::NotFound, 0};
  for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
    const int fd =
        aboveStandardStreams(socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd < 0) {
      last = errorOf(errno);
      continue;
    }
    int error = 0;
    if (connect(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        const int events = waitFor(fd, POLLOUT, deadlineMicros);
        socklen_t size = sizeof error;
        if (events == 0) {
          error = ETIMEDOUT;
        } else if (events < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
          error = errno;
        }
      }
    }
    if (error == 0) {
      freeaddrinfo(found);
      // Each frame leaves at once, not held back to join the next.
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return {std::make_unique<TcpLine>(fd), {}};
    }
    close(fd);
    last = errorOf(error);
    if (last.fault == Fault::Interrupted) break;
  }
  freeaddrinfo(found);
  return {nullptr, last};
}

SignalGuard::SignalGuard() {
  caught = 0;
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : kGuardedSignals) sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, &previousMask);
  waitMask = previousMask;
  for (int signal : kGuardedSignals) sigdelset(&waitMask, signal);
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kGuardedSignals.size(); ++i) {
    sigaction(kGuardedSignals[i], nullptr, &previousActions[i]);
    // A signal ignored by whoever started the tool (nohup, a script's
    // trap '') stays ignored: a poll under nohup outlives its terminal.
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(kGuardedSignals[i], &action, nullptr);
  }
  guarded = true;
}

SignalGuard::~SignalGuard() {
  guarded = false;
  for (std::size_t i = 0; i < kGuardedSignals.size(); ++i) sigaction(kGuardedSignals[i], &previousActions[i], nullptr);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

bool sleepUntil(std::uint64_t deadlineMicros) { return waitFor(-1, 0, deadlineMicros) == 0; }

int caughtSignal() { return caught; }

void endAsSignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace line
