#include "support/pty_process.hpp"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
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

PtyProcess::PtyProcess(const PtyLaunch& launch) : started_(Clock::now()) {
  const ExecImage image(launch.program, launch.environment, launch.arguments);
  winsize size = sizeOf(launch.rows, launch.cols);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (launch.rawLine) {
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
  tcgetattr(slave_, &lineAtStart_);

  pid_ = fork();
  if (pid_ < 0) {
    const int error = errno;
    closeFd(master_);
    closeFd(slave_);
    throw std::system_error(error, std::generic_category(), "fork");
  }
  if (pid_ == 0) {
    close(master_);
    // A new session with the pseudo-terminal as its controlling terminal
    // and as standard input, output and error.
    if (login_tty(slave_) != 0) _exit(126);
    image.exec();
  }
  if (!launch.keepSlave) closeFd(slave_);
  if (launch.nonBlocking) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
  if (pid_ > 0 && checkEnded().kind == ExitStatus::Kind::Running) killAndReap(pid_);
  closeFd(master_);
  closeFd(slave_);
}

void PtyProcess::closeMaster() { closeFd(master_); }

bool PtyProcess::resize(int rows, int cols) {
  const winsize size = sizeOf(rows, cols);
  return ioctl(master_, TIOCSWINSZ, &size) == 0;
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
