#include "support/pty_process.hpp"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace testsupport {

namespace {

winsize sizeOf(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  return size;
}

}  // namespace

std::string unreadInput(int line) {
  const int flags = fcntl(line, F_GETFL);
  fcntl(line, F_SETFL, flags | O_NONBLOCK);
  std::string bytes;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(line, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  fcntl(line, F_SETFL, flags);
  return bytes;
}

PtyPair::PtyPair(int rows, int cols, bool rawLine) {
  winsize size = sizeOf(rows, cols);
  if (openpty(&master_, &terminal_, nullptr, nullptr, &size) != 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(terminal_, F_SETFD, FD_CLOEXEC);
  if (rawLine) {
    termios raw{};
    tcgetattr(terminal_, &raw);
    cfmakeraw(&raw);
    tcsetattr(terminal_, TCSANOW, &raw);
  }
}

PtyPair::~PtyPair() {
  closeFd(master_);
  closeFd(terminal_);
}

void PtyPair::closeMaster() { closeFd(master_); }

void PtyPair::closeTerminal() { closeFd(terminal_); }

bool PtyPair::type(std::string_view bytes) const {
  return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

PtyProcess::PtyProcess(const PtyLaunch& launch)
    : started_(Clock::now()), pty_(launch.rows, launch.cols, launch.rawLine) {
  const ExecImage image(launch.program, launch.environment, launch.arguments);
  tcgetattr(pty_.terminal(), &lineAtStart_);

  pid_ = fork();
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid_ == 0) {
    close(pty_.master());
    // A new session with the pseudo-terminal as its controlling terminal
    // and as standard input, output and error.
    if (login_tty(pty_.terminal()) != 0) _exit(126);
    image.exec();
  }
  if (!launch.keepSlave) pty_.closeTerminal();
  if (launch.nonBlocking) fcntl(pty_.master(), F_SETFL, fcntl(pty_.master(), F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
  if (pid_ > 0 && checkEnded().kind == ExitStatus::Kind::Running) killAndReap(pid_);
}

void PtyProcess::closeMaster() { pty_.closeMaster(); }

bool PtyProcess::resize(int rows, int cols) {
  const winsize size = sizeOf(rows, cols);
  return ioctl(pty_.master(), TIOCSWINSZ, &size) == 0;
}

void PtyProcess::signal(int sig) {
  if (checkEnded().kind == ExitStatus::Kind::Running) kill(pid_, sig);
}

ExitStatus PtyProcess::checkEnded() {
  if (status_.kind == ExitStatus::Kind::Running) {
    if (auto ended = reapIfEnded(pid_)) status_ = *ended;
  }
  return status_;
}

}  // namespace testsupport
