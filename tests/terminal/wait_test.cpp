// The host's one wait, against a real pseudo-terminal: signals sent at
// random moments are every one acted on and keys typed between them all
// arrive in order; a wait reads no key unless one is asked for, and then
// no byte past it; timed waits end on their deadline; an end request ends
// a wait on output that the terminal does not take; a failed read is kept
// as the reason, not taken for the end of input.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "platform/platform.hpp"
#include "support/pty_process.hpp"
#include "terminal/signals.hpp"
#include "terminal/linux_host.hpp"

namespace terminal {
namespace {

using namespace std::chrono_literals;
using console::KeyRead;

class RecordingSink final : public console::InputSink {
public:
  void keyTyped(console::Key key) override { keys.push_back(static_cast<char>(key.code)); }
  void breakPressed() override { ++breaks; }
  void inputEnded() override { ended = true; }
  void endRequested() override { endAsked = true; }
  std::string keys;
  int breaks = 0;
  bool ended = false;
  bool endAsked = false;
};

// Runs beside the waiting thread with every signal blocked, so that what it
// sends to the process reaches the waiting thread only.
class Sender {
public:
  template <typename Body>
  explicit Sender(Body body) {
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    thread_ = std::thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ~Sender() { thread_.join(); }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

private:
  std::thread thread_;
};

// Waits (as a guard against a hang, not as a measure) until count reaches
// atLeast.
bool waitForCount(const std::atomic<int>& count, int atLeast) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (count.load() < atLeast) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// Counts the resizes; pendingFd is the output the host waits on, if any.
struct CountingEvents final : TerminalEvents {
  void resized() override { resizes.fetch_add(1); }
  int pendingOutputFd() override { return pendingFd; }
  // As a display does: writes what the terminal takes, and more waits.
  void outputWritable() override {
    while (write(pendingFd, "x", 1) > 0) {
    }
  }
  std::atomic<int> resizes{0};
  int pendingFd = -1;
};

class Wait : public ::testing::Test {
protected:
  Wait() { host.decoder().setAltPrefix(false); }

  // The host reads the terminal side of a raw line.
  const testsupport::PtyPair pty{25, 80, true};
  console::BreakMark mark;
  SignalEvents signals{mark};
  CountingEvents events;
  LinuxHost host{pty.terminal(), signals, events};
  RecordingSink sink;
};

TEST_F(Wait, EverySignalIsActedOnWhereverItLandsAndEveryKeyArrivesInOrder) {
  constexpr int kRounds = 2000;
  std::atomic<bool> lost{false};
  std::string typed;
  for (int round = 0; round < kRounds; round += 7) typed += static_cast<char>('0' + round % 10);
  {
    const pthread_t waiter = pthread_self();
    Sender sender([&] {
      std::mt19937 random(12345);
      std::uniform_int_distribution<int> pauseMicroseconds(0, 60);
      for (int round = 0; round < kRounds && !lost.load(); ++round) {
        // Mostly process-directed, sometimes aimed at the waiting thread.
        if (round % 3 == 0) {
          pthread_kill(waiter, SIGWINCH);
        } else {
          kill(getpid(), SIGWINCH);
        }
        if (!waitForCount(events.resizes, round + 1)) {
          // A key ends the wait that slept through the signal.
          lost.store(true);
          EXPECT_TRUE(pty.type("x"));
          return;
        }
        // A key now and then, sometimes just after the signal.
        if (round % 7 == 0) {
          EXPECT_TRUE(pty.type(std::string(1, static_cast<char>('0' + round % 10))));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds(random)));
      }
      kill(getpid(), SIGTERM);
    });
    // Only a key or the end returns: a resize is handled inside the wait.
    while (!sink.endAsked && !lost.load()) host.wait(std::nullopt, KeyRead::Next, sink);
  }
  ASSERT_FALSE(lost.load()) << "a resize was not acted on after " << events.resizes.load() << " of " << kRounds;
  EXPECT_EQ(events.resizes.load(), kRounds);
  EXPECT_TRUE(sink.ended);
  // Keys typed just before the end may still be in the terminal: what came
  // is what was typed, in order, and the rest is still there.
  EXPECT_EQ(sink.keys + pty.unread(), typed);
}

TEST_F(Wait, CtrlBreakFromASignalEndsAWaitForKeys) {
  {
    Sender sender([] {
      std::this_thread::sleep_for(20ms);
      kill(getpid(), SIGINT);
    });
    host.wait(std::nullopt, KeyRead::Next, sink);
  }
  EXPECT_EQ(sink.breaks, 1);
  EXPECT_TRUE(mark.isSet());
  EXPECT_TRUE(sink.keys.empty());
}

// The signals are blocked outside the wait, in this thread and in those
// started meanwhile, and the mask found at start comes back after the run.
TEST(SignalMask, TheSignalsWaitedForAreBlockedOutsideTheWaitForTheRunOnly) {
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, nullptr, &before);
  sigset_t during;
  sigset_t inThread;
  sigset_t waitedWith;
  {
    console::BreakMark mark;
    const SignalEvents signals(mark);
    pthread_sigmask(SIG_BLOCK, nullptr, &during);
    std::thread([&] { pthread_sigmask(SIG_BLOCK, nullptr, &inThread); }).join();
    waitedWith = signals.waitMask();
  }
  sigset_t after;
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT}) {
    EXPECT_EQ(sigismember(&during, sig), 1) << sig;
    EXPECT_EQ(sigismember(&inThread, sig), 1) << sig;
    EXPECT_EQ(sigismember(&waitedWith, sig), 0) << sig;
    EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << sig;
  }
}

// S at the exit prompt and at once the shell's next command: the wait for
// one key takes the S and leaves the rest in the terminal; a pause takes
// nothing.
TEST_F(Wait, APauseReadsNoKeyAndAKeyWaitReadsNoBytePastItsKey) {
  ASSERT_TRUE(pty.type("S\x1b[Als\n\xc3\xa9"));
  host.wait(host.now() + 2, KeyRead::None, sink);
  EXPECT_TRUE(sink.keys.empty());
  host.wait(std::nullopt, KeyRead::Next, sink);
  EXPECT_EQ(sink.keys, "S");
  EXPECT_EQ(pty.unread(), "\x1b[Als\n\xc3\xa9");
}

TEST_F(Wait, AKeyOfSeveralBytesIsReadWholeAndOnlyIt) {
  ASSERT_TRUE(pty.type("\x1b[A\xc3\xa9x"));
  host.wait(std::nullopt, KeyRead::Next, sink);
  host.wait(std::nullopt, KeyRead::Next, sink);
  ASSERT_EQ(sink.keys.size(), 2U);
  EXPECT_EQ(sink.keys[0], '\0');                    // Up arrow: code 0
  EXPECT_EQ(sink.keys[1], static_cast<char>(130));  // é
  EXPECT_EQ(pty.unread(), "x");
}

TEST_F(Wait, ATimedWaitEndsOnItsDeadlineAndNotBefore) {
  // A unit ahead, a few units, a whole tick, and the next tick change as a
  // pause counts it.
  for (const console::TickUnits ahead : {console::TickUnits{1}, console::TickUnits{3}, console::kUnitsPerTick}) {
    const console::TickUnits deadline = host.now() + ahead;
    host.wait(deadline, KeyRead::Next, sink);
    EXPECT_GE(host.now(), deadline) << ahead << " units ahead";
  }
  const console::TickUnits edge = (host.now() / console::kUnitsPerTick + 1) * console::kUnitsPerTick;
  host.wait(edge, KeyRead::None, sink);
  EXPECT_GE(host.now(), edge);
  // A deadline already past: back at once, with nothing delivered.
  host.wait(host.now() - 1, KeyRead::Next, sink);
  EXPECT_TRUE(sink.keys.empty());
}

TEST_F(Wait, AKeyEndsATimedWaitForKeysLongBeforeItsDeadline) {
  const console::TickUnits deadline = host.now() + 18 * console::kUnitsPerTick;  // about a second
  ASSERT_TRUE(pty.type("7"));
  host.wait(deadline, KeyRead::Next, sink);
  EXPECT_EQ(sink.keys, "7");
  EXPECT_LT(host.now(), deadline);
}

// A terminal that takes no more output (its reader is frozen): the wait on
// that output still ends at once on SIGTERM, and the output is waited on
// until then.
TEST_F(Wait, SigtermEndsAWaitOnOutputTheTerminalDoesNotTake) {
  const int output = dup(pty.terminal());
  fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(output, block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  events.pendingFd = output;
  {
    Sender sender([] {
      std::this_thread::sleep_for(20ms);
      kill(getpid(), SIGTERM);
    });
    host.wait(std::nullopt, KeyRead::None, sink);
  }
  close(output);
  EXPECT_TRUE(sink.endAsked);
}

// Output that the terminal always takes at once (each call writes a
// little): the wait is never left idle, and SIGTERM must still get in.
TEST(WaitOnOutput, OutputThatNeverStopsDoesNotHoldSignalsBack) {
  constexpr int kMostCalls = 1'000'000;
  struct EndlessOutput final : TerminalEvents {
    int pendingOutputFd() override { return calls.load() < kMostCalls ? fd : -1; }
    void outputWritable() override { calls.fetch_add(1); }
    int fd = open("/dev/null", O_WRONLY);
    std::atomic<int> calls{0};
  } output;
  console::BreakMark mark;
  SignalEvents signals(mark);
  LinuxHost host(-1, signals, output);
  RecordingSink sink;
  {
    Sender sender([&] {
      waitForCount(output.calls, 1);
      kill(getpid(), SIGTERM);
    });
    host.wait(std::nullopt, KeyRead::None, sink);
  }
  close(output.fd);
  EXPECT_TRUE(sink.endAsked);
  EXPECT_LT(output.calls.load(), kMostCalls) << "SIGTERM waited for the output to stop";
}

// A read that fails is not the end of the input: the reason is kept.
TEST(WaitOnInput, AFailedReadEndsTheInputWithItsReason) {
  const int directory = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  console::BreakMark mark;
  SignalEvents signals(mark);
  TerminalEvents none;
  LinuxHost host(directory, signals, none);
  RecordingSink sink;
  host.wait(std::nullopt, KeyRead::Next, sink);
  close(directory);
  EXPECT_TRUE(sink.ended);
  EXPECT_EQ(host.readError(), EISDIR);
}

TEST(WaitOnInput, TheEndOfAFileIsNoFailure) {
  const int empty = open("/dev/null", O_RDONLY);
  console::BreakMark mark;
  SignalEvents signals(mark);
  TerminalEvents none;
  LinuxHost host(empty, signals, none);
  RecordingSink sink;
  host.wait(std::nullopt, KeyRead::Next, sink);
  close(empty);
  EXPECT_TRUE(sink.ended);
  EXPECT_EQ(host.readError(), 0);
}

// Ctrl-Z's stop, in a child in a process group of its own (a shell's job):
// it stops and returns once continued; and a SIGCONT that came before the
// stop (the shell continued the job while the tool gave the terminal back)
// is taken in its place, for raising the stop would discard it and leave
// the process stopped for good.
TEST(StopProcess, StopsUntilContinuedUnlessAContinueCameFirst) {
  for (const bool continueFirst : {false, true}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setpgid(0, 0);
      console::BreakMark mark;
      const SignalEvents signals(mark);
      if (continueFirst) kill(getpid(), SIGCONT);  // blocked: it waits
      _exit(SignalEvents::stopProcess() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    const bool stopped = WIFSTOPPED(status);
    if (stopped) {
      kill(child, SIGCONT);
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    EXPECT_EQ(stopped, !continueFirst) << "continue first: " << continueFirst;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "continue first: " << continueFirst;
  }
}

}  // namespace
}  // namespace terminal
