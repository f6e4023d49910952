// Without a terminal the last screen is the tool's result: when it cannot
// be written (a full device, a closed descriptor, a pipe whose reader has
// gone), the tool says so on standard error and ends with status 3, never
// with status 0 nor killed by SIGPIPE. Likewise when the report of a
// run-time stop cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include "e2e/case_name.hpp"
#include "e2e/process.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

enum class Output { Captured, DevNull, Full, Closed, ReaderGone };

struct Streams {
  ExitStatus status;
  std::string out;  // standard output, when captured
  std::string err;  // standard error, when captured
};

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void makePipe(int (&fds)[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
}

// Opens what `kind` names for the child, before fork(); -1 for Closed.
// For ReaderGone the read end is closed at once.
int prepare(Output kind, int& keep) {
  int fds[2] = {-1, -1};
  switch (kind) {
    case Output::Captured:
      makePipe(fds);
      keep = fds[0];
      return fds[1];
    case Output::ReaderGone:
      makePipe(fds);
      close(fds[0]);
      return fds[1];
    case Output::DevNull:
      return open("/dev/null", O_WRONLY | O_CLOEXEC);
    case Output::Full:
      return open("/dev/full", O_WRONLY | O_CLOEXEC);
    case Output::Closed:
      return -1;
  }
  return -1;
}

// Runs the tool on `input` with its standard output and error as chosen.
Streams run(std::string_view input, Output out, Output err) {
  ExecImage image(toolExecutable(), toolEnvironment("xterm-256color", {}));
  int in[2];
  makePipe(in);
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::system_error(errno, std::generic_category(), "write");
  }
  closeFd(in[1]);
  int outRead = -1;
  int errRead = -1;
  int outFd = prepare(out, outRead);
  int errFd = prepare(err, errRead);

  const pid_t pid = fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    if (outFd >= 0) {
      dup2(outFd, STDOUT_FILENO);
    } else {
      close(STDOUT_FILENO);
    }
    if (errFd >= 0) {
      dup2(errFd, STDERR_FILENO);
    } else {
      close(STDERR_FILENO);
    }
    image.exec();
  }
  closeFd(in[0]);
  closeFd(outFd);
  closeFd(errFd);

  Streams streams;
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  auto drain = [](int& fd, std::string& into) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      closeFd(fd);
    }
  };
  while (outRead >= 0 || errRead >= 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      killAndReap(pid);
      ADD_FAILURE() << "the tool did not end";
      closeFd(outRead);
      closeFd(errRead);
      return streams;
    }
    pollfd fds[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
    if (poll(fds, 2, 50) <= 0) continue;
    if (outRead >= 0 && fds[0].revents != 0) drain(outRead, streams.out);
    if (errRead >= 0 && fds[1].revents != 0) drain(errRead, streams.err);
  }
  while (streams.status == ExitStatus::running()) {
    if (auto ended = reapIfEnded(pid)) {
      streams.status = *ended;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      killAndReap(pid);
      ADD_FAILURE() << "the tool did not end";
      return streams;
    } else {
      usleep(10'000);
    }
  }
  return streams;
}

// The example cycle's first fields; the input ends in field 3, which ends
// the tool at once with status 0 when all goes well.
constexpr std::string_view kFields = "1\r3\r45";

std::string cannotWrite(int error) {
  return "crc16calc : impossible d'\u00e9crire sur la sortie standard : " + std::string(std::strerror(error)) + "\n";
}

TEST(WriteFailure, WhenAllCanBeWrittenTheStatusIsZero) {
  const Streams s = run(kFields, Output::Captured, Output::Captured);
  EXPECT_EQ(s.status, ExitStatus::exited(0));
  EXPECT_EQ(s.err, "");
  EXPECT_NE(s.out.find(" Adresse (decimal) ? 45\n"), std::string::npos) << s.out;
}

struct FailingOutput {
  const char* name;
  Output out;
  int error;
};

class ScreenNotWritten : public testing::TestWithParam<FailingOutput> {};

TEST_P(ScreenNotWritten, IsReportedWithTheReasonAndStatusThree) {
  const Streams s = run(kFields, GetParam().out, Output::Captured);
  EXPECT_EQ(s.status, ExitStatus::exited(3));
  EXPECT_EQ(s.err, cannotWrite(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Outputs, ScreenNotWritten,
                         testing::Values(FailingOutput{"DeviceFull", Output::Full, ENOSPC},
                                         FailingOutput{"NotOpen", Output::Closed, EBADF},
                                         FailingOutput{"ReaderGone", Output::ReaderGone, EPIPE}),
                         CaseName{});

TEST(WriteFailure, AStopReportStillFollowsTheFailure) {
  const Streams s = run("40000\r", Output::Full, Output::Captured);
  EXPECT_EQ(s.status, ExitStatus::exited(3));
  EXPECT_EQ(s.err,
            cannotWrite(ENOSPC) +
                "Erreur 6  au cpt-pgm : 309\n"
                "crc16calc : le champ \xc2\xab Numero automate \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767.\n");
}

TEST(WriteFailure, AStopReportThatCannotBeWrittenGivesStatusThree) {
  for (Output err : {Output::Full, Output::Closed, Output::ReaderGone}) {
    const Streams s = run("40000\r", Output::DevNull, err);
    EXPECT_EQ(s.status, ExitStatus::exited(3)) << static_cast<int>(err);
  }
  // Written, it keeps the status of the stop.
  EXPECT_EQ(run("40000\r", Output::DevNull, Output::DevNull).status, ExitStatus::exited(6));
}

}  // namespace
}  // namespace e2e
