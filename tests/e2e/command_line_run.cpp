#include "e2e/command_line_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace e2e {

namespace {

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeFd(read);
    closeFd(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

// Reads what is there into `into`; closes `fd` at end of file.
void drain(int& fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      closeFd(fd);
      return;
    } else if (errno != EINTR) {
      return;  // EAGAIN
    }
  }
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> CommandRun::outLines() const { return splitLines(out); }
std::vector<std::string> CommandRun::errLines() const { return splitLines(err); }

CommandRun runCommand(const std::vector<std::string>& arguments, std::string_view input, StdoutTo stdoutTo,
                      Duration timeout) {
  ExecImage image(toolExecutable(), toolEnvironment("xterm-256color", {}), arguments);
  Pipe in;
  Pipe out;
  Pipe err;
  int full = -1;
  if (stdoutTo == StdoutTo::DevFull) {
    full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) throw std::system_error(errno, std::generic_category(), "/dev/full");
  }
  if (stdoutTo == StdoutTo::ClosedPipe) closeFd(out.read);
  const int childOut = stdoutTo == StdoutTo::DevFull ? full : out.write;
  const pid_t pid = fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    dup2(in.read, STDIN_FILENO);
    dup2(childOut, STDOUT_FILENO);
    dup2(err.write, STDERR_FILENO);
    image.exec();
  }
  closeFd(full);
  closeFd(in.read);
  closeFd(out.write);
  closeFd(err.write);
  for (int fd : {in.write, out.read, err.read}) {
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  // A tool that ends before reading all its input must not kill the test.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);

  CommandRun run;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (input.empty()) closeFd(in.write);
  while (run.status.kind == ExitStatus::Kind::Running || out.read >= 0 || err.read >= 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      killAndReap(pid);
      ADD_FAILURE() << "the tool did not end within " << timeout.count() << " ms; standard error so far:\n" << run.err;
      run.status = ExitStatus::running();
      break;
    }
    pollfd fds[3] = {{in.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    poll(fds, 3, 20);
    if (in.write >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t written = write(in.write, input.data(), input.size());
      if (written > 0) input.remove_prefix(static_cast<std::size_t>(written));
      if (input.empty() || (written < 0 && errno == EPIPE)) closeFd(in.write);
    }
    if (out.read >= 0) drain(out.read, run.out);
    if (err.read >= 0) drain(err.read, run.err);
    if (run.status.kind == ExitStatus::Kind::Running) {
      if (auto ended = reapIfEnded(pid)) run.status = *ended;
    }
  }
  sigaction(SIGPIPE, &previous, nullptr);
  return run;
}

}  // namespace e2e
