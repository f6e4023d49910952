// A terminal that stops reading (a frozen emulator, a stalled link) while
// the tool redraws it hundreds of times: at every end the tool ends at
// once, and the last bytes the terminal then reads give it back.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "e2e/case_name.hpp"
#include "e2e/process.hpp"
#include "e2e/tool_steps.hpp"
#include "support/pty_process.hpp"
#include "support/terminal_emulator.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

using Clock = std::chrono::steady_clock;

// What xterm-256color's description gives for resetting the renditions,
// showing the cursor, clearing the bottom row of a terminal of `rows` rows
// and leaving the alternate screen.
std::string restoreFor(int rows) {
  return "\x1b(B\x1b[m\x1b[?12l\x1b[?25h\x1b[" + std::to_string(rows) + ";1H\x1b[K\x1b[?1049l\x1b[23;0;0t";
}

// The restore at the end of `out`, for the last size the terminal had (the
// resizes below leave it 25 or 26 rows high): its length, or 0.
std::size_t restoreAtEnd(const std::string& out) {
  for (const int rows : {25, 26}) {
    if (out.ends_with(restoreFor(rows))) return restoreFor(rows).size();
  }
  return 0;
}

// Reads what the master side holds until `enough` says it is all there, or
// for at most `wait` (a guard against a hang, not a measure).
std::string readUntil(int master, const std::function<bool(const std::string&)>& enough, Duration wait) {
  std::string out;
  const auto end = Clock::now() + wait;
  char buffer[65536];
  while (!enough(out) && Clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

struct Ending {
  const char* name;
  int signal;  // sent to the tool, or 0 for `keys` typed
  std::string keys;
  ExitStatus ends;  // how the tool ends
  Duration most;    // from the signal or the keys to the end: the tool's own pauses, no wait for the terminal
};

class FrozenTerminal : public testing::TestWithParam<Ending> {};

TEST_P(FrozenTerminal, EndsAtOnceAndItsLastBytesGiveTheTerminalBack) {
  const Ending& ending = GetParam();
  testsupport::PtyProcess tool({.program = toolExecutable(),
                                .arguments = {},
                                .environment = testsupport::childEnvironment("xterm-256color", {}),
                                .rows = 25,
                                .cols = 80});
  // What is not read here stays in the line and comes with the tail.
  const std::string start = readUntil(
      tool.master(), [](const std::string& out) { return out.find("Numero automate") != std::string::npos; },
      kDefaultTimeout);
  ASSERT_NE(start.find("Numero automate"), std::string::npos) << "the first field";

  // From now on nothing is read: several hundred redraws, far more than the
  // line holds.
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(tool.resize(25 + i % 2, 80));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto asked = Clock::now();
  if (ending.signal != 0) {
    tool.signal(ending.signal);
  } else {
    ASSERT_EQ(write(tool.master(), ending.keys.data(), ending.keys.size()), static_cast<ssize_t>(ending.keys.size()));
  }
  ExitStatus status = tool.checkEnded();
  while (status == ExitStatus::running() && Clock::now() - asked < kDefaultTimeout) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    status = tool.checkEnded();
  }
  const auto took = Clock::now() - asked;
  ASSERT_EQ(status, ending.ends);
  // It does not wait for the terminal (a flush that waited for it took a
  // second, twice).
  EXPECT_LT(took, ending.most);

  // The tool has ended: all it wrote is in the line, the restore last.
  const std::string tail = readUntil(
      tool.master(), [](const std::string& out) { return restoreAtEnd(out) > 0; }, kDefaultTimeout);
  EXPECT_GT(restoreAtEnd(tail), 0U) << "the terminal's last bytes: "
                                    << testing::PrintToString(
                                           tail.substr(tail.size() - std::min<std::size_t>(tail.size(), 60)));
  // Read back as a terminal shows it.
  testsupport::TerminalEmulator terminal(26, 80, -1);
  terminal.feed(start);
  terminal.feed(tail);
  EXPECT_FALSE(terminal.altScreen());
  EXPECT_TRUE(terminal.cursor().visible);
}

INSTANTIATE_TEST_SUITE_P(Endings, FrozenTerminal,
                         testing::Values(Ending{"Sigterm", SIGTERM, "", ExitStatus::exited(0), Duration{1000}},
                                         Ending{"Sighup", SIGHUP, "", ExitStatus::exited(0), Duration{1000}},
                                         Ending{"CtrlC", 0, "\x03", ExitStatus::exited(0), Duration{1000}},
                                         // Through the exit prompt's pauses of one and two seconds.
                                         Ending{"S", 0, "1\r3\r0\r10\rs", ExitStatus::exited(0), Duration{5000}},
                                         Ending{"Sigquit", SIGQUIT, "", ExitStatus::signalled(SIGQUIT),
                                                Duration{1000}}),
                         CaseName{});

}  // namespace
}  // namespace e2e
