// Descriptors of the tool's own on its terminal: the same device, the flags
// asked for, above the standard streams, and none at all where the
// terminal's name would open some other device.
#include "terminal/own_terminal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>

#include "support/pty_process.hpp"

namespace terminal {
namespace {

class OwnTerminal : public ::testing::Test {
protected:
  const testsupport::PtyPair pty{25, 80, false};
  const int master = pty.master();
  const int slave = pty.terminal();
};

dev_t deviceOf(int fd) {
  struct stat s {};
  return fstat(fd, &s) == 0 ? s.st_rdev : dev_t{0};
}

TEST_F(OwnTerminal, OpensTheSameTerminalWithTheFlagsAskedFor) {
  for (const int flags : {O_RDONLY, O_RDONLY | O_NONBLOCK, O_WRONLY | O_NONBLOCK}) {
    const int own = openOwnTerminal(slave, flags);
    ASSERT_GT(own, STDERR_FILENO) << flags;
    EXPECT_EQ(deviceOf(own), deviceOf(slave));
    const int got = fcntl(own, F_GETFL);
    EXPECT_EQ(got & O_ACCMODE, flags & O_ACCMODE);
    EXPECT_EQ(got & O_NONBLOCK, flags & O_NONBLOCK) << flags;
    EXPECT_NE(fcntl(own, F_GETFD) & FD_CLOEXEC, 0);
    // A description of its own: the flags of the one passed in stay.
    EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
    close(own);
  }
}

TEST_F(OwnTerminal, IsNeverNumberedAsAClosedStandardStream) {
  const int savedError = dup(STDERR_FILENO);
  ASSERT_GE(savedError, 0);
  close(STDERR_FILENO);
  const int own = openOwnTerminal(slave, O_WRONLY | O_NONBLOCK);
  const int aboveFromLow = aboveStandardStreams(dup(slave));  // takes number 2
  dup2(savedError, STDERR_FILENO);
  close(savedError);
  EXPECT_GT(own, STDERR_FILENO);
  EXPECT_GT(aboveFromLow, STDERR_FILENO);
  close(own);
  close(aboveFromLow);
}

TEST_F(OwnTerminal, NoneWhereTheNameOpensAnotherDeviceOrThereIsNoTerminal) {
  // The master's name is the multiplexer, whose every open makes a new pair.
  EXPECT_EQ(openOwnTerminal(master, O_RDONLY), -1);
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  EXPECT_EQ(openOwnTerminal(ends[0], O_RDONLY), -1);
  close(ends[0]);
  close(ends[1]);
  const int null = open("/dev/null", O_RDONLY);
  EXPECT_EQ(openOwnTerminal(null, O_RDONLY), -1);
  close(null);
  EXPECT_EQ(openOwnTerminal(-1, O_RDONLY), -1);
}

}  // namespace
}  // namespace terminal
