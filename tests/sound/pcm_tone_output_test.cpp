/*
 * Drives the PCM output against a device in memory and checks what reaches it: how many frames, at
 * what pitch, and in which order writes, drains and drops come. The output plays on a thread of
 * its own, so the test and the player share a DeviceLog guarded by its mutex. Several tests close
 * a gate in that log before play() to hold the player at a known point, make the next call, then
 * open the gate and call drain() before they read the events.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "sound/fake_device.hpp"
#include "sound/tone_outputs_posix.hpp"
#include "sound/wave.hpp"

namespace sound {
namespace {

using test::DeviceEvent;
using test::DeviceLog;
using test::FakeDevice;
using Clock = std::chrono::steady_clock;

constexpr console::TickUnits kExitToneUnits = 13;     // 0.4 tick
constexpr console::TickUnits kLongToneUnits = 32000;  // 1000 ticks, about 55 s

// Every frame the device was given, in order.
std::vector<std::int16_t> allFrames(const std::vector<DeviceEvent>& events, std::size_t from = 0) {
  // Drain and drop events carry no frames and add nothing here. A caller passes `from` to skip
  // events that belong to an earlier tone.
  std::vector<std::int16_t> frames;
  for (std::size_t i = from; i < events.size(); ++i)
    frames.insert(frames.end(), events[i].frames.begin(), events[i].frames.end());
  return frames;
}

// Counts the frames that are not zero. A sounding square wave is either high or low, so this is
// the length of the tone without the silence written after it.
std::size_t sounding(const std::vector<std::int16_t>& frames) {
  std::size_t n = 0;
  for (const std::int16_t f : frames) n += f != 0 ? 1U : 0U;
  return n;
}

// Gives each test a fresh log, so gates and failure flags do not carry over. The log is shared
// with the device, which lets a test read it after the output and its device are gone.
class PcmToneOutputTest : public ::testing::Test {
protected:
  std::unique_ptr<PcmToneOutput> makeOutput() {
    return std::make_unique<PcmToneOutput>(std::make_unique<FakeDevice>(log));
  }
  // Counts events of every kind, not just writes. It returns false if they do not come within the
  // time limit of await(), so callers assert on it before they go on.
  bool awaitWrites(std::size_t n) {
    return log->await([n](const DeviceLog& l) { return l.events.size() >= n; });
  }

  std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
};

TEST(ToneFramesTest, CountsTheDurationInFramesOfTheSampleRate) {
  struct Case {
    console::TickUnits units;
    unsigned rate;
    std::int64_t frames;
  };
  // One tick is 32 units, and the result is rounded to the nearest frame: 144 units come to about
  // 11863.9 frames and give 11864, while 1 unit comes to about 82.4 and gives 82. A negative
  // duration counts as none.
  for (const Case& c : {Case{13, 48000, 1071},    // 22.31 ms
                        Case{144, 48000, 11864},  // the bell, 4.5 ticks: 247.2 ms
                        Case{32, 44100, 2422},    // one tick, 54.925 ms
                        Case{1, 48000, 82}, Case{0, 48000, 0}, Case{-5, 48000, 0}}) {
    EXPECT_EQ(toneFrames(c.units, c.rate), c.frames) << c.units << " units at " << c.rate;
  }
}

TEST_F(PcmToneOutputTest, TouchesNothingOfTheDeviceBeforeTheFirstTone) {
  auto out = makeOutput();
  out->silence();
  out->drain();
  // Gives a player thread, had one been started, the time to reach the device.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(out->state(), PcmToneOutput::State::Unopened);
  EXPECT_EQ(log->snapshot().size(), 0U);
  // The count of open() calls is not an event, so it is read through await(), which holds the
  // mutex and returns at once when the condition is already true.
  EXPECT_TRUE(log->await([](const DeviceLog& l) { return l.opened == 0; }));

  out->play(console::soundingFrequency(200.0), kExitToneUnits);
  out->drain();
  EXPECT_EQ(out->state(), PcmToneOutput::State::Ready);
  EXPECT_GT(sounding(allFrames(log->snapshot())), 0U);
  EXPECT_TRUE(log->await([](const DeviceLog& l) { return l.opened == 1; }));
}

// The player thread takes no signal sent to the process, whatever the mask
// of the thread that starts it: the waited-for ones reach the tool's wait
// only, and one that ends the process is handled on the tool's thread. The
// faults a thread raises itself stay open.
TEST_F(PcmToneOutputTest, ThePlayerThreadTakesNoSignalSentToTheProcess) {
  auto out = makeOutput();
  const auto state = test::settledState(*out);
  ASSERT_EQ(state, PcmToneOutput::State::Ready);
  // The mask is filled in by open() on the player thread, so it is copied under the lock, and only
  // after the state has become Ready.
  const sigset_t mask = [&] {
    const std::lock_guard lock(log->mutex);
    return log->openMask;
  }();
  for (const int sig : {SIGINT, SIGTERM, SIGWINCH, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN}) {
    EXPECT_EQ(sigismember(&mask, sig), 1) << "signal " << sig;
  }
  for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) EXPECT_EQ(sigismember(&mask, sig), 0) << sig;
}

TEST_F(PcmToneOutputTest, PlaysTheWholeToneThenASilentPeriodAndDrains) {
  auto out = makeOutput();
  ASSERT_EQ(test::settledState(*out), PcmToneOutput::State::Ready);
  out->play(console::soundingFrequency(800.0), kExitToneUnits);
  out->drain();
  // drain() returned: the device has been drained, and nothing came after.
  const auto events = log->snapshot();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, DeviceEvent::Kind::Drain);
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, DeviceEvent::Kind::Write);
    EXPECT_LE(events[i].frames.size(), FakeDevice::kPeriod);
  }
  const auto frames = allFrames(events);
  // The 1071 frames of the tone are followed by one period of 480 zero frames, 1551 in all. The
  // pitch below is measured over the first 1071 only, as the silence has no crossings and would
  // lower the result.
  ASSERT_EQ(frames.size(), 1071U + FakeDevice::kPeriod);
  EXPECT_EQ(sounding(frames), 1071U);
  EXPECT_EQ(frames.front(), PcmToneOutput::kAmplitude);
  EXPECT_NEAR(test::zeroCrossingHz(std::span(frames).first(1071), FakeDevice::kRate), 800.0, 8.0);
}

TEST_F(PcmToneOutputTest, ANewToneCutsTheRestOfTheOneSounding) {
  // No player thread exists yet, so the flag needs no lock. With the gate closed the player
  // records its first write and waits inside it, so the second play() is sure to arrive while the
  // long tone is still under way.
  log->writeGate = false;
  auto out = makeOutput();
  out->play(console::soundingFrequency(200.0), kLongToneUnits);
  ASSERT_TRUE(awaitWrites(1));
  out->play(console::soundingFrequency(800.0), kExitToneUnits);
  log->set(&DeviceLog::writeGate, true);
  out->drain();

  const auto events = log->snapshot();
  ASSERT_GE(events.size(), 2U);
  // One period of the long tone had been handed over; the rest is cut.
  EXPECT_EQ(events[0].frames.size(), FakeDevice::kPeriod);
  EXPECT_NEAR(test::zeroCrossingHz(events[0].frames, FakeDevice::kRate), 200.0, 4.0);
  // Skips the one period of the old tone. What follows must be the new tone in full, from its
  // first high frame.
  const auto next = allFrames(events, 1);
  EXPECT_EQ(sounding(next), 1071U);
  EXPECT_EQ(next.front(), PcmToneOutput::kAmplitude);
  EXPECT_NEAR(test::zeroCrossingHz(std::span(next).first(1071), FakeDevice::kRate), 800.0, 8.0);
  EXPECT_EQ(events.back().kind, DeviceEvent::Kind::Drain);
  // A new tone replaces the old one without a drop, so the period already handed over is left to
  // the device.
  for (const auto& e : events) EXPECT_NE(e.kind, DeviceEvent::Kind::Drop);
}

TEST_F(PcmToneOutputTest, SilenceDropsWhatTheDeviceHoldsAndTheNextToneStillPlays) {
  log->writeGate = false;
  auto out = makeOutput();
  out->play(console::soundingFrequency(200.0), kLongToneUnits);
  ASSERT_TRUE(awaitWrites(1));
  out->silence();
  log->set(&DeviceLog::writeGate, true);
  out->drain();
  auto events = log->snapshot();
  // The cut tone leaves one write and one drop. The drain() call adds no event, since no tone is
  // left to play out, and so the next tone starts at index 2.
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].kind, DeviceEvent::Kind::Write);
  EXPECT_EQ(events[1].kind, DeviceEvent::Kind::Drop);

  out->play(console::soundingFrequency(800.0), kExitToneUnits);
  out->drain();
  events = log->snapshot();
  EXPECT_EQ(sounding(allFrames(events, 2)), 1071U);
  EXPECT_EQ(events.back().kind, DeviceEvent::Kind::Drain);
}

TEST_F(PcmToneOutputTest, SilenceAfterPlayBeforeThePlayerTookItUpPlaysNothing) {
  // Holds the player inside open(), so that both play() and silence() come before it can take up
  // the tone.
  log->openGate = false;
  auto out = makeOutput();
  out->play(console::soundingFrequency(200.0), kExitToneUnits);
  out->silence();
  log->set(&DeviceLog::openGate, true);
  ASSERT_EQ(test::settledState(*out), PcmToneOutput::State::Ready);
  out->drain();
  // Not even a drop is recorded, as the device was never given a frame.
  EXPECT_TRUE(log->snapshot().empty());
}

TEST_F(PcmToneOutputTest, ToneHandedOverWhileTheDeviceOpensLongIsShortenedByTheWait) {
  log->openGate = false;
  auto out = makeOutput();
  const Clock::time_point handed = Clock::now();
  out->play(console::soundingFrequency(200.0), kLongToneUnits);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  log->set(&DeviceLog::openGate, true);
  ASSERT_EQ(test::settledState(*out), PcmToneOutput::State::Ready);
  out->drain();
  const double waited = std::chrono::duration<double>(Clock::now() - handed).count();

  const auto frames = static_cast<double>(sounding(allFrames(log->snapshot())));
  const auto whole = static_cast<double>(toneFrames(kLongToneUnits, FakeDevice::kRate));
  // At least 300 ms passed before the device opened, so at least 0.3 * 48000 = 14400 frames must
  // be missing. The lower bound allows for a slow machine: no more may be missing than the whole
  // time measured, from before play() until drain() returned. The fake device does not play in
  // real time, so the 55 s tone is taken far faster than it would sound.
  EXPECT_LE(frames, whole - 0.3 * FakeDevice::kRate);
  EXPECT_GE(frames, whole - waited * FakeDevice::kRate);
}

TEST_F(PcmToneOutputTest, DeviceThatWillNotOpenFailsAndDropsTones) {
  log->opens = false;
  auto out = makeOutput();
  // Settles the failure before the clock below starts, so that only play() and drain() are timed.
  EXPECT_EQ(test::settledState(*out), PcmToneOutput::State::Failed);
  EXPECT_TRUE(out->failed());
  const Clock::time_point before = Clock::now();
  out->play(console::soundingFrequency(200.0), kLongToneUnits);
  out->drain();
  // Not even the grace a stuck device gets, let alone the tone's 55 s.
  EXPECT_LT(Clock::now() - before, PcmToneOutput::kDrainGrace);
  EXPECT_TRUE(log->snapshot().empty());
}

TEST_F(PcmToneOutputTest, DeviceFailingInAWriteMakesTheOutputFail) {
  log->writesFail = true;
  auto out = makeOutput();
  out->play(console::soundingFrequency(200.0), kExitToneUnits);
  out->drain();
  EXPECT_TRUE(out->failed());
  // The flag is set by the device's destructor, so a failed output lets go of its device while the
  // output itself lives on.
  EXPECT_TRUE(log->await([](const DeviceLog& l) { return l.closed; }));
  // The device records a write before it reports the failure, so the one event is the failed
  // write. Nothing is written, drained or dropped after it, and the later tone leaves the count
  // unchanged.
  EXPECT_EQ(log->snapshot().size(), 1U);
  out->play(console::soundingFrequency(200.0), kExitToneUnits);
  out->drain();
  EXPECT_EQ(log->snapshot().size(), 1U);
}

TEST_F(PcmToneOutputTest, StuckDeviceHoldsUpNeitherDrainNorDestruction) {
  log->writeGate = false;
  auto out = makeOutput();
  out->play(console::soundingFrequency(200.0), kExitToneUnits);
  ASSERT_TRUE(awaitWrites(1));
  out->drain();  // returns after the grace
  // Running out of the grace is not a failure; only the device can report one.
  EXPECT_FALSE(out->failed());
  out.reset();  // gives up on the stuck thread
  {
    // The player thread still waits inside write(), so the device must outlive the output that
    // gave up on it.
    const std::lock_guard lock(log->mutex);
    EXPECT_FALSE(log->closed);
  }
  // Once the device lets go, the thread left behind closes it and ends.
  log->set(&DeviceLog::writeGate, true);
  EXPECT_TRUE(log->await([](const DeviceLog& l) { return l.closed; }));
}

}  // namespace
}  // namespace sound
