/*
 * Runs the tool as a child process on pipes, devices or closed descriptors, and gathers its output
 * and exit status. The constructor forks with the streams in place; from then on pump() does one
 * round of feeding input, draining output and reaping, and pumpUntil() and finish() repeat it
 * until a condition, the end or a deadline. The parent's pipe ends do not block, so a full or
 * empty pipe cannot stall the loop. SIGPIPE stays ignored in the whole test process while a
 * PlainProcess lives.
 */
#include "e2e/plain_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::closeFd;

void makePipe(int (&fds)[2]) {
  // Close-on-exec keeps the parent's ends out of the tool: holding a write end of its own input,
  // it would never see end of file. The copies dup2 makes in place() lack the flag and survive.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
}

int openDevice(const char* path, int mode) {
  const int fd = open(path, mode | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
  return fd;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// What the child gets as one of its standard output and error; `keep` is
// the read end of a captured pipe. -1 for a stream not open.
int outputEnd(Output kind, int& keep) {
  int fds[2] = {-1, -1};
  switch (kind) {
    case Output::Captured:
      makePipe(fds);
      keep = fds[0];
      setNonBlocking(keep);
      return fds[1];
    case Output::ReaderGone:
      makePipe(fds);
      // With the read end gone before the fork, even the tool's first write finds no reader.
      close(fds[0]);
      return fds[1];
    case Output::DevNull:
      return openDevice("/dev/null", O_WRONLY);
    case Output::DevFull:
      return openDevice("/dev/full", O_WRONLY);
    case Output::Closed:
    case Output::ToOutput:
      return -1;
  }
  return -1;
}

// Makes `from` the child's descriptor `to`, or leaves `to` not open.
void place(int from, int to) {
  if (from >= 0) {
    dup2(from, to);
  } else {
    close(to);
  }
}

// Reads what is there into `into`; closes `fd` at end of file.
void drain(int& fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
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
  // A final line feed adds no empty line, but one in the middle does: "a\n\nb\n" gives "a", "",
  // "b". Empty text gives no lines.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> PlainRun::outLines() const { return splitLines(out); }
std::vector<std::string> PlainRun::errLines() const { return splitLines(err); }

PlainProcess::PlainProcess(const PlainOptions& options)
    : pending_(options.input), closeWhenFed_(!options.keepInputOpen) {
  // Built before the fork, so that the child only has to place descriptors and exec.
  const testsupport::ExecImage image(toolExecutable(), testsupport::childEnvironment("xterm-256color", options.env),
                                     options.arguments);
  int childIn = -1;
  switch (options.in) {
    case Input::Given: {
      int fds[2];
      makePipe(fds);
      childIn = fds[0];
      in_ = fds[1];
      setNonBlocking(in_);
      feed();
      break;
    }
    case Input::DevNull:
      childIn = openDevice("/dev/null", O_RDONLY);
      break;
    case Input::Directory:
      childIn = openDevice("/", O_RDONLY);
      break;
    case Input::Closed:
      break;
  }
  int childOut = outputEnd(options.out, out_);
  int childErr = options.err == Output::ToOutput ? childOut : outputEnd(options.err, err_);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previousSigpipe_);
  pid_ = fork();
  if (pid_ < 0) {
    // Kept first, since sigaction may change errno. The old SIGPIPE action is restored here
    // because a constructor that throws runs no destructor.
    const int error = errno;
    sigaction(SIGPIPE, &previousSigpipe_, nullptr);
    throw std::system_error(error, std::generic_category(), "fork");
  }
  if (pid_ == 0) {
    place(childIn, STDIN_FILENO);
    place(childOut, STDOUT_FILENO);
    place(childErr, STDERR_FILENO);
    image.exec();
  }
  // While the parent held these copies, drain() would never meet end of file, nor feed() EPIPE
  // once the tool closes its input.
  closeFd(childIn);
  // With Output::ToOutput both names hold one descriptor, which must be closed once.
  if (childErr != childOut) closeFd(childErr);
  closeFd(childOut);
}

PlainProcess::~PlainProcess() {
  if (pid_ > 0) testsupport::killAndReap(pid_);
  closeFd(in_);
  closeFd(out_);
  closeFd(err_);
  sigaction(SIGPIPE, &previousSigpipe_, nullptr);
}

void PlainProcess::send(std::string_view bytes) {
  if (in_ < 0) {
    ADD_FAILURE() << "standard input is not open to send " << bytes.size() << " bytes";
    return;
  }
  pending_.append(bytes);
  feed();
}

void PlainProcess::closeInput() {
  // Only a request: feed() closes the pipe once the pending bytes are written, now or in a later
  // pump().
  closeWhenFed_ = true;
  feed();
}

void PlainProcess::feed() {
  if (in_ < 0) return;
  while (!pending_.empty()) {
    const ssize_t written = write(in_, pending_.data(), pending_.size());
    if (written > 0) {
      pending_.erase(0, static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EPIPE) {
      // The tool has closed its input: the rest can never be read.
      pending_.clear();
      closeFd(in_);
      return;
    } else if (written == 0 || errno != EINTR) {
      return;  // EAGAIN: the pipe is full
    }
  }
  if (closeWhenFed_) closeFd(in_);
}

void PlainProcess::pump(Duration wait) {
  // With nothing to write, POLLOUT would be ready at once and turn the wait into a busy loop.
  // POLLERR is reported even when not asked for, and poll skips negative descriptors.
  const short inEvents = pending_.empty() ? 0 : POLLOUT;
  pollfd fds[3] = {{in_, inEvents, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
  poll(fds, 3, static_cast<int>(wait.count()));
  if (in_ >= 0 && (fds[0].revents & POLLERR) != 0 && pending_.empty()) {
    closeFd(in_);  // the tool has closed its input, with nothing left to write
  } else if (in_ >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
    feed();
  }
  if (out_ >= 0) drain(out_, run_.out);
  if (err_ >= 0) drain(err_, run_.err);
  if (pid_ > 0 && run_.status.kind == ExitStatus::Kind::Running) {
    if (auto ended = testsupport::reapIfEnded(pid_)) {
      run_.status = *ended;
      // Once reaped, the number may go to another process, so the destructor must not kill it.
      pid_ = -1;
    }
  }
}

bool PlainProcess::pumpUntil(const std::function<bool(const PlainRun&)>& done, Duration timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done(run_)) return true;
    if ((run_.status.kind != ExitStatus::Kind::Running && !outputOpen()) || Clock::now() >= deadline) return false;
    const auto left = std::chrono::duration_cast<Duration>(deadline - Clock::now());
    // The child's end is no poll event, hence slices of at most 20 ms; below zero, poll would wait
    // without limit.
    pump(std::clamp(left, Duration{0}, Duration{20}));
  }
}

const PlainRun& PlainProcess::finish(Duration timeout) {
  closeInput();
  const auto deadline = Clock::now() + timeout;
  // Output can remain in the pipes after the exit, so both the status and the ends of file are
  // awaited.
  while (run_.status.kind == ExitStatus::Kind::Running || outputOpen()) {
    if (Clock::now() >= deadline) {
      if (pid_ > 0) testsupport::killAndReap(pid_);
      pid_ = -1;
      ADD_FAILURE() << "the tool did not end within " << timeout.count() << " ms; standard output so far:\n"
                    << run_.out << "\nstandard error so far:\n"
                    << run_.err;
      // Still "running" after the kill, so a timeout is not taken for an exit or a signal of the
      // tool's own.
      run_.status = ExitStatus::running();
      break;
    }
    pump(Duration{20});
  }
  closeFd(in_);
  closeFd(out_);
  closeFd(err_);
  return run_;
}

PlainRun runPlain(const PlainOptions& options) {
  PlainProcess tool(options);
  // Returned by value: the result is copied before the process object holding it is destroyed.
  return tool.finish(options.timeout);
}

}  // namespace e2e
