#include "terminal/terminal_input.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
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
  void resumed() override { log.emplace_back("resumed"); }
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
  input.bytesRead("1\x1b]52;c;", kStart, sink);
  ASSERT_EQ(input.heldUntil(), kStart + TerminalInput::kStringTimeout);
  // Bytes of a long string keep coming, more slowly than the terminal sends
  // them: each one starts the wait again, and none becomes a key.
  for (int i = 1; i <= 20; ++i) {
    input.bytesRead(std::string(300, 'A'), kStart + milliseconds(60 * i), sink);
    EXPECT_FALSE(input.expire(kStart + milliseconds(60 * i + 99), sink));
  }
  EXPECT_EQ(input.heldUntil(), kStart + milliseconds(1200) + TerminalInput::kStringTimeout);
  // Then silence: the string is given up, and what follows is keys.
  input.expire(kStart + milliseconds(1300), sink);
  EXPECT_EQ(input.heldUntil(), std::nullopt);
  input.bytesRead("2", kStart + milliseconds(1350), sink);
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
  // What came while the process was stopped by the suspend key (a SIGCONT
  // at least, unless the stop was discarded), and how many times it is
  // then found in the background before the foreground; each stop from the
  // background ends with a SIGCONT alone.
  PendingSignals duringStop = PendingSignals{.resumed = true};
  int backgroundAnswers = 0;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class TerminalSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(TerminalSignals, TellTheConsoleAndRunTheHooks) {
  const SignalCase& c = GetParam();
  Events hooks;
  RecordingEvents events(hooks);
  int background = c.backgroundAnswers;
  TerminalInput input(events, {[&](bool suspendKey) {
                                 hooks.emplace_back(suspendKey ? "stop" : "stop in the background");
                                 return suspendKey ? c.duringStop : PendingSignals{.resumed = true};
                               },
                               [&] { return background-- <= 0; }});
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

// SIGHUP: the terminal is gone, and the tool ends as for SIGTERM.
PendingSignals hangup() {
  PendingSignals p;
  p.terminate = true;
  p.hangup = true;
  return p;
}

// Ctrl-Z, then `during` while the tool is stopped; the console acts on a
// break or an end.
SignalCase whileSuspended(const char* name, PendingSignals during, Events told, Events hooks, bool ended,
                          int backgroundAnswers = 0) {
  const bool acted = ended || during.interrupt;
  return {name,
          with(&PendingSignals::suspend),
          false,
          std::move(told),
          std::move(hooks),
          acted,
          ended,
          during,
          backgroundAnswers};
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminalSignals,
    testing::Values(
        SignalCase{"Interrupt", with(&PendingSignals::interrupt), false, {"break"}, {}, true, false},
        SignalCase{"Terminate", with(&PendingSignals::terminate), false, {"break", "ended", "end"}, {}, true, true},
        SignalCase{"Hangup", hangup(), false, {"break", "ended", "end"}, {}, true, true},
        SignalCase{"Resize", with(&PendingSignals::resize), false, {}, {"resized"}, false, false},
        SignalCase{"Suspend", with(&PendingSignals::suspend), false, {}, {"suspend", "stop", "resumed"}, false, false},
        // Continued after SIGSTOP: the terminal is put back, then set up and
        // drawn again, whatever the shell did to it meanwhile.
        SignalCase{"ContinuedAfterAStopNotSeen",
                   with(&PendingSignals::resumed),
                   false,
                   {},
                   {"suspend", "resumed"},
                   false,
                   false},
        // An end asked for while stopped (kill sends it with SIGCONT) wins:
        // the terminal, given back, is not set up again.
        whileSuspended("EndWhileSuspended", {.terminate = true, .resumed = true}, {"break", "ended", "end"},
                       {"suspend", "stop"}, true),
        whileSuspended("HangupWhileSuspended", {.terminate = true, .hangup = true, .resumed = true},
                       {"break", "ended", "end"}, {"suspend", "stop"}, true),
        whileSuspended("BreakWhileSuspended", {.interrupt = true, .resumed = true}, {"break"},
                       {"suspend", "stop", "resumed"}, false),
        // Continued in the background (bg): it stops again until it is in the
        // foreground, and only then sets the terminal up.
        whileSuspended("SuspendedThenContinuedInTheBackground", {.resumed = true}, {},
                       {"suspend", "stop", "stop in the background", "stop in the background", "resumed"}, false, 2),
        // A stop that does not happen (no shell can continue the process)
        // is not tried again.
        whileSuspended("SuspendNotStopped", {}, {}, {"suspend", "stop", "resumed"}, false, 5),
        SignalCase{"ContinuedInTheBackgroundAfterAStopNotSeen",
                   with(&PendingSignals::resumed),
                   false,
                   {},
                   {"stop in the background", "suspend", "resumed"},
                   false,
                   false,
                   PendingSignals{.resumed = true},
                   1},
        SignalCase{"SuspendAfterHangup", with(&PendingSignals::suspend), true, {}, {}, false, false},
        SignalCase{"ResizeAfterHangup", with(&PendingSignals::resize), true, {}, {}, false, false}),
    [](const testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace terminal
