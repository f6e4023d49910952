// The host's timed waits: with no input they end on their deadline, never
// before it, and a key that comes meanwhile still ends them at once.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "console/platform.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal_host.hpp"

namespace terminal {
namespace {

class RecordingSink final : public console::InputSink {
public:
  void keyTyped(console::Key key) override { keys.push_back(key); }
  void breakPressed() override {}
  void inputEnded() override { ended = true; }
  void endRequested() override {}
  std::vector<console::Key> keys;
  bool ended = false;
};

class TerminalHostTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(pipe(keys_.data()), 0); }
  void TearDown() override {
    for (const int fd : keys_) close(fd);
  }
  int input() const { return keys_[0]; }
  void type(char c) { ASSERT_EQ(write(keys_[1], &c, 1), 1); }

private:
  std::array<int, 2> keys_{-1, -1};
};

TEST_F(TerminalHostTest, ATimedWaitEndsOnItsDeadlineAndNotBefore) {
  console::BreakMark mark;
  SignalEvents signals(mark);
  TerminalHost host(input(), signals, {});
  RecordingSink sink;
  // A unit ahead (less than the host's early wake), a few units, a whole
  // tick, and the next tick change as a pause counts it.
  for (const console::TickUnits ahead : {console::TickUnits{1}, console::TickUnits{3}, console::kUnitsPerTick}) {
    const console::TickUnits deadline = host.now() + ahead;
    host.wait(deadline, sink);
    EXPECT_GE(host.now(), deadline) << ahead << " units ahead";
  }
  const console::TickUnits edge = (host.now() / console::kUnitsPerTick + 1) * console::kUnitsPerTick;
  host.wait(edge, sink);
  EXPECT_GE(host.now(), edge);
  // A deadline already past: back at once, with nothing delivered.
  host.wait(host.now() - 1, sink);
  EXPECT_TRUE(sink.keys.empty());
}

TEST_F(TerminalHostTest, AKeyEndsATimedWaitLongBeforeItsDeadline) {
  console::BreakMark mark;
  SignalEvents signals(mark);
  TerminalHost host(input(), signals, {});
  host.decoder().setAltPrefix(false);
  RecordingSink sink;
  const console::TickUnits deadline = host.now() + 18 * console::kUnitsPerTick;  // about a second
  type('7');
  host.wait(deadline, sink);
  ASSERT_EQ(sink.keys.size(), 1U);
  EXPECT_EQ(sink.keys[0].code, '7');
  EXPECT_LT(host.now(), deadline);
}

}  // namespace
}  // namespace terminal
