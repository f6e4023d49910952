#include "terminal/terminal_input.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace terminal {
namespace {

using console::Key;
using std::chrono::milliseconds;
using Time = TerminalInput::Clock::time_point;

// What the console was told, in order, as short words.
struct RecordingSink : console::InputSink {
  void keyTyped(Key key) override {
    events.push_back(key.code != 0 ? std::string(1, static_cast<char>(key.code)) : "0+" + std::to_string(key.scan));
  }
  void breakPressed() override { events.emplace_back("break"); }
  void inputEnded() override { events.emplace_back("ended"); }
  void endRequested() override { events.emplace_back("end"); }
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

const Time kStart = Time{} + std::chrono::hours(1);

TerminalEvents noEvents;

// The terminal's events as short words, in order.
struct RecordingEvents final : TerminalEvents {
  explicit RecordingEvents(Events& into) : log(into) {}
  void resized() override { log.emplace_back("resized"); }
  void suspend() override { log.emplace_back("suspend"); }
  void continued() override { log.emplace_back("continued"); }
  Events& log;
};

TEST(TerminalInput, ALoneEscapeIsTheEscKeyOnceItsTimeoutHasPassed) {
  RecordingSink sink;
  TerminalInput input(noEvents);
  EXPECT_FALSE(input.bytesRead("\x1b", kStart, sink));
  ASSERT_EQ(input.heldUntil(), kStart + TerminalInput::kSequenceTimeout);
  EXPECT_FALSE(input.expire(kStart + milliseconds(24), sink));
  // The rest of a sequence that comes in time joins it, and the clock still
  // counts from its first byte.
  EXPECT_FALSE(input.bytesRead("[1;", kStart + milliseconds(10), sink));
  EXPECT_EQ(input.heldUntil(), kStart + TerminalInput::kSequenceTimeout);
  EXPECT_TRUE(input.bytesRead("5C\x1b", kStart + milliseconds(20), sink));
  // The ESC after the key begins a new wait.
  EXPECT_EQ(input.heldUntil(), kStart + milliseconds(20) + TerminalInput::kSequenceTimeout);
  EXPECT_TRUE(input.expire(kStart + milliseconds(45), sink));
  EXPECT_EQ(sink.events, (Events{"0+116", "\x1b"}));
  EXPECT_EQ(input.heldUntil(), std::nullopt);
}

TEST(TerminalInput, AControlStringWaitsLongerAndIsDroppedWhenItNeverEnds) {
  RecordingSink sink;
  TerminalInput input(noEvents);
  input.bytesRead("1\x1b]0;ti", kStart, sink);
  ASSERT_EQ(input.heldUntil(), kStart + TerminalInput::kStringTimeout);
  // Bytes of the string keep coming: the time counts from its start, so a
  // string that never ends cannot hold the keyboard.
  input.bytesRead("tle 2", kStart + milliseconds(60), sink);
  EXPECT_FALSE(input.expire(kStart + milliseconds(99), sink));
  input.expire(kStart + milliseconds(100), sink);
  EXPECT_EQ(input.heldUntil(), std::nullopt);
  input.bytesRead("2", kStart + milliseconds(150), sink);
  EXPECT_EQ(sink.events, (Events{"1", "2"}));
}

TEST(TerminalInput, AStringEndedInTimeLeavesNoTraceAndTheNextWaitStartsAfresh) {
  RecordingSink sink;
  TerminalInput input(noEvents);
  input.bytesRead("1\x1bP1$r", kStart, sink);
  input.bytesRead("0m\x1b", kStart + milliseconds(90), sink);
  input.bytesRead("\\2\x1b", kStart + milliseconds(95), sink);
  EXPECT_EQ(input.heldUntil(), kStart + milliseconds(95) + TerminalInput::kSequenceTimeout);
  input.expire(kStart + milliseconds(120), sink);
  EXPECT_EQ(sink.events, (Events{"1", "2", "\x1b"}));
}

// The start of a character or sequence, then nothing until its timeout:
// what it held is decided then, and the keys typed after it are keys.
struct CutOffCase {
  const char* name;
  const char* before;  // typed, then nothing more until the timeout
  Events told;         // with "2" typed after the timeout
};

void PrintTo(const CutOffCase& c, std::ostream* os) { *os << c.name; }

class CutOffByAPause : public testing::TestWithParam<CutOffCase> {};

TEST_P(CutOffByAPause, IsDecidedAtItsTimeoutAndTheNextKeyArrives) {
  const CutOffCase& c = GetParam();
  RecordingSink sink;
  TerminalInput input(noEvents);
  input.bytesRead(c.before, kStart, sink);
  ASSERT_EQ(input.heldUntil(), kStart + TerminalInput::kSequenceTimeout);
  input.expire(kStart + TerminalInput::kSequenceTimeout, sink);
  EXPECT_EQ(input.heldUntil(), std::nullopt);
  input.bytesRead("2", kStart + milliseconds(300), sink);
  EXPECT_EQ(sink.events, c.told);
}

INSTANTIATE_TEST_SUITE_P(Holds, CutOffByAPause,
                         testing::Values(CutOffCase{"ThreeByteCharacter", "1\xe2\x82", {"1", "2"}},
                                         CutOffCase{"Csi", "1\x1b[", {"1", "2"}},
                                         CutOffCase{"CsiParameters", "1\x1b[1;5", {"1", "2"}},
                                         // ESC O alone is what Alt+Shift+O sends: a key without a character.
                                         CutOffCase{"Ss3IsAltO", "1\x1bO", {"1", "0+24", "2"}}),
                         [](const testing::TestParamInfo<CutOffCase>& param) { return std::string(param.param.name); });

TEST(TerminalInput, TheEndOfInputDecodesWhatIsHeldOnce) {
  RecordingSink sink;
  TerminalInput input(noEvents);
  input.bytesRead("12\x1b", kStart, sink);
  EXPECT_TRUE(input.inputClosed(sink));
  EXPECT_TRUE(input.ended());
  EXPECT_FALSE(input.inputClosed(sink));
  EXPECT_FALSE(input.bytesRead("3", kStart, sink));
  EXPECT_EQ(sink.events, (Events{"1", "2", "\x1b", "ended"}));
}

TEST(TerminalInput, DiscardDropsWhatIsHeld) {
  RecordingSink sink;
  TerminalInput input(noEvents);
  input.bytesRead("\x1b[1;", kStart, sink);
  input.discard();
  EXPECT_EQ(input.heldUntil(), std::nullopt);
  input.bytesRead("5C", kStart, sink);
  EXPECT_EQ(sink.events, (Events{"5", "C"}));
}

struct SignalCase {
  const char* name;
  PendingSignals signals;
  bool hungUpBefore;
  Events told;   // to the console
  Events hooks;  // run, in order
  bool acted;    // wait() returns for the console to act
  bool inputEnded;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class TerminalSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(TerminalSignals, TellTheConsoleAndRunTheHooks) {
  const SignalCase& c = GetParam();
  Events hooks;
  RecordingEvents events(hooks);
  TerminalInput input(events);
  RecordingSink sink;
  if (c.hungUpBefore) {
    PendingSignals hangup;
    hangup.hangup = true;
    input.signalled(hangup, sink);
    sink.events.clear();
  }
  EXPECT_EQ(input.signalled(c.signals, sink), c.acted);
  EXPECT_EQ(sink.events, c.told);
  EXPECT_EQ(hooks, c.hooks);
  EXPECT_EQ(input.ended(), c.inputEnded);
}

PendingSignals with(bool PendingSignals::*flag) {
  PendingSignals p;
  p.*flag = true;
  return p;
}

PendingSignals terminateWith(bool PendingSignals::*flag) {
  PendingSignals p = with(flag);
  p.terminate = true;
  return p;
}

// SIGHUP: the terminal is gone, and the tool ends as for SIGTERM.
PendingSignals hangup() {
  PendingSignals p;
  p.terminate = true;
  p.hangup = true;
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminalSignals,
    testing::Values(
        SignalCase{"Interrupt", with(&PendingSignals::interrupt), false, {"break"}, {}, true, false},
        SignalCase{"Terminate", with(&PendingSignals::terminate), false, {"break", "ended", "end"}, {}, true, true},
        SignalCase{"Hangup", hangup(), false, {"break", "ended", "end"}, {}, true, true},
        SignalCase{"Resize", with(&PendingSignals::resize), false, {}, {"resized"}, false, false},
        SignalCase{"Suspend", with(&PendingSignals::suspend), false, {}, {"suspend"}, false, false},
        // Continued after SIGSTOP: the terminal is set up and drawn again
        // whole, whatever the shell did to it meanwhile.
        SignalCase{
            "ContinuedAfterAStopNotSeen", with(&PendingSignals::continued), false, {}, {"continued"}, false, false},
        SignalCase{"SuspendAfterHangup", with(&PendingSignals::suspend), true, {}, {}, false, false},
        // kill on a stopped job: the end and the SIGCONT come together, and
        // the end wins over the continue and over a Ctrl-Z not yet carried out.
        SignalCase{"TerminateWithContinue",
                   terminateWith(&PendingSignals::continued),
                   false,
                   {"break", "ended", "end"},
                   {},
                   true,
                   true},
        SignalCase{"TerminateWithSuspend",
                   terminateWith(&PendingSignals::suspend),
                   false,
                   {"break", "ended", "end"},
                   {},
                   true,
                   true},
        SignalCase{"ResizeAfterHangup", with(&PendingSignals::resize), true, {}, {}, false, false}),
    [](const testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace terminal
