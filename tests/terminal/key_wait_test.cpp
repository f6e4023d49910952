// A wait with nothing but keys to wait for sleeps in a single read of the
// terminal. A signal must still end that read wherever it lands: before the
// read starts, while it sleeps, or as it returns. These tests send signals
// at random moments against a real pseudo-terminal and check that every one
// is acted on, that keys typed in between all arrive, and that the read
// blocks again afterwards.
#include <fcntl.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/platform.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal_host.hpp"

namespace terminal {
namespace {

using namespace std::chrono_literals;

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

// A pseudo-terminal in raw mode; the host reads its terminal side.
class Pty {
public:
  Pty() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool open() const { return master_ >= 0 && slave_ >= 0; }
  int terminal() const { return slave_; }
  void type(char c) const { ASSERT_EQ(write(master_, &c, 1), 1); }

private:
  int master_ = -1;
  int slave_ = -1;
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

// Waits (as a guard against a hang, not as a measure) until done is true.
bool waitFor(const std::atomic<bool>& done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!done.load()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

bool waitForCount(const std::atomic<int>& count, int atLeast) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (count.load() < atLeast) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// The descriptors of this process open on the terminal that fd is on,
// other than fd itself.
std::vector<int> othersOnTheSameTerminal(int fd) {
  std::vector<int> found;
  const char* name = ttyname(fd);
  if (name == nullptr) return found;
  const std::string path = name;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    const int number = std::stoi(entry.path().filename().string());
    if (!error && target == path && number != fd) found.push_back(number);
  }
  return found;
}

// A host reading a pseudo-terminal, counting the resizes it is told of.
class KeyWait : public ::testing::Test {
protected:
  KeyWait() {
    TerminalHost::Hooks hooks;
    hooks.resized = [this] { resizes.fetch_add(1); };
    host = std::make_unique<TerminalHost>(pty.terminal(), signals, std::move(hooks));
    host->decoder().setAltPrefix(false);
  }
  void SetUp() override {
    ASSERT_TRUE(pty.open());
    // The host reads the terminal through descriptors of its own: else it
    // would poll, and these tests would not try the single read.
    ASSERT_EQ(othersOnTheSameTerminal(pty.terminal()).size(), 2U);
  }
  // One of the host's descriptors blocks and the other does not, as set up.
  void expectDescriptorsAsSetUp() const {
    int blocking = 0;
    for (const int fd : othersOnTheSameTerminal(pty.terminal())) blocking += (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
    EXPECT_EQ(blocking, 1) << "a descriptor was left non-blocking, or made blocking";
  }

  const Pty pty;
  console::BreakMark mark;
  SignalEvents signals{mark};
  std::atomic<int> resizes{0};
  std::unique_ptr<TerminalHost> host;
  RecordingSink sink;
};

TEST_F(KeyWait, EverySignalIsActedOnWhereverItLandsAndEveryKeyArrives) {
  constexpr int kRounds = 2000;
  std::atomic<bool> lost{false};
  std::string typed;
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
        if (!waitForCount(resizes, round + 1)) {
          // A key ends the read that slept through the signal.
          lost.store(true);
          pty.type('x');
          return;
        }
        // A key now and then, sometimes just after the signal.
        if (round % 7 == 0) pty.type(static_cast<char>('0' + round % 10));
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds(random)));
      }
      kill(getpid(), SIGTERM);
    });
    for (int round = 0; round < kRounds; round += 7) typed += static_cast<char>('0' + round % 10);
    // Only the end returns: a resize is handled inside the wait.
    while (!sink.endAsked && !lost.load()) host->wait(std::nullopt, sink);
  }
  ASSERT_FALSE(lost.load()) << "a resize was not acted on after " << resizes.load() << " of " << kRounds;
  EXPECT_EQ(resizes.load(), kRounds);
  EXPECT_TRUE(sink.ended);
  // Keys typed just before the end may still be in the terminal: what came
  // is what was typed, in order.
  EXPECT_EQ(typed.substr(0, sink.keys.size()), sink.keys);
  EXPECT_GE(sink.keys.size() + 1, typed.size());
  expectDescriptorsAsSetUp();
}

TEST_F(KeyWait, AfterASignalTheReadBlocksAgain) {
  std::atomic<bool> resized{false};
  {
    Sender sender([&] {
      kill(getpid(), SIGWINCH);
      if (!waitForCount(resizes, 1)) {
        pty.type('5');
        return;
      }
      resized.store(true);
      // The waiting thread now has nothing to do for a while.
      std::this_thread::sleep_for(50ms);
      pty.type('5');
    });
    while (sink.keys.empty()) host->wait(std::nullopt, sink);
  }
  ASSERT_TRUE(resized.load());
  EXPECT_EQ(sink.keys, "5");
  // Left non-blocking, the read would have spun until the key came.
  expectDescriptorsAsSetUp();
}

// A parent may start the tool with the signals it waits for blocked: they
// are unblocked for the run, and the mask is put back after it.
TEST(SignalMask, TheSignalsWaitedForAreUnblockedForTheRunOnly) {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int sig : {SIGWINCH, SIGTERM, SIGINT}) sigaddset(&blocked, sig);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  sigset_t during;
  {
    console::BreakMark mark;
    const SignalEvents signals(mark);
    pthread_sigmask(SIG_BLOCK, nullptr, &during);
  }
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, &before, &after);
  for (const int sig : {SIGWINCH, SIGTERM, SIGINT}) {
    EXPECT_EQ(sigismember(&during, sig), 0) << sig;
    EXPECT_EQ(sigismember(&after, sig), 1) << sig;
  }
}

TEST_F(KeyWait, CtrlBreakFromASignalEndsAWaitForKeys) {
  std::atomic<bool> sent{false};
  std::atomic<bool> returned{false};
  {
    Sender sender([&] {
      std::this_thread::sleep_for(50ms);
      kill(getpid(), SIGINT);
      sent.store(true);
      // Should the signal be missed, a key ends the wait after a while.
      if (!waitFor(returned)) pty.type('9');
    });
    host->wait(std::nullopt, sink);
    returned.store(true);
  }
  EXPECT_TRUE(waitFor(sent));
  EXPECT_EQ(sink.breaks, 1);
  EXPECT_TRUE(sink.keys.empty()) << "the signal was missed";
}

}  // namespace
}  // namespace terminal
