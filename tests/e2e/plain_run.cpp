#include "e2e/plain_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

namespace e2e {

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    read = fds[0];
    write = fds[1];
  }
};

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads what is there into `into`; closes `fd` at end of file.
void drain(int& fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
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

std::vector<std::string> PlainRun::lines() const {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    result.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

PlainRun runPlain(std::string_view input, const EnvChanges& env, Duration timeout) {
  return runPlainWithArguments({}, input, env, timeout);
}

PlainRun runPlainWithArguments(std::vector<std::string> arguments, std::string_view input, const EnvChanges& env,
                               Duration timeout) {
  ExecImage image(toolExecutable(), toolEnvironment("xterm-256color", env), std::move(arguments));
  Pipe in;
  Pipe out;
  Pipe err;
  pid_t pid = fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    dup2(in.read, STDIN_FILENO);
    dup2(out.write, STDOUT_FILENO);
    dup2(err.write, STDERR_FILENO);
    image.exec();
  }
  closeFd(in.read);
  closeFd(out.write);
  closeFd(err.write);
  for (int fd : {in.write, out.read, err.read}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  // A tool that ends before reading all its input must not kill the test.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);

  PlainRun run;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  if (input.empty()) closeFd(in.write);
  while (run.status.kind == ExitStatus::Kind::Running || out.read >= 0 || err.read >= 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      killAndReap(pid);
      ADD_FAILURE() << "the tool did not end within " << timeout.count() << " ms; standard output so far:\n"
                    << run.out << "\nstandard error so far:\n"
                    << run.err;
      run.status = ExitStatus::running();
      break;
    }
    pollfd fds[3] = {{in.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    poll(fds, 3, 20);
    if (in.write >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      ssize_t written = write(in.write, input.data(), input.size());
      if (written > 0) input.remove_prefix(static_cast<std::size_t>(written));
      if (input.empty() || (written < 0 && errno == EPIPE)) closeFd(in.write);
    }
    if (out.read >= 0) drain(out.read, run.out);
    if (err.read >= 0) drain(err.read, run.err);
    if (run.status.kind == ExitStatus::Kind::Running) {
      if (auto ended = reapIfEnded(pid)) run.status = *ended;
    }
  }
  closeFd(in.write);
  closeFd(out.read);
  closeFd(err.read);
  sigaction(SIGPIPE, &previous, nullptr);
  return run;
}

}  // namespace e2e
