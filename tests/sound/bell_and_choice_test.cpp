/*
 * Checks the terminal bell output, the output that falls back from PCM to the bell, and the
 * factory that turns a sound choice into an output. Rings are counted through a callback. The
 * pacing test also passes in its own clock, so its intervals need no real waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sound/fake_device.hpp"
#include "sound/tone_outputs_posix.hpp"

namespace sound {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- bell

TEST(BellToneOutputTest, RingsAtMostOncePerHundredMilliseconds) {
  const Clock::time_point t0{};
  struct Case {
    const char* name;
    std::vector<Clock::duration> tones;  // when each tone is played, from t0
    int rings;
  };
  // In the case of 0, 60, 120 and 180 ms, the bell rings at 0, skips 60, rings at 120 and skips
  // 180, which is only 60 ms after the last ring. Counting from the last tone would give one ring.
  const std::vector<Case> cases = {
      {"one tone", {0ms}, 1},
      {"a burst of 32 at one moment", std::vector<Clock::duration>(32, 0ms), 1},
      {"just inside the interval", {0ms, 99ms}, 1},
      {"exactly the interval apart", {0ms, 100ms}, 2},
      {"counted from the last ring, not the last tone", {0ms, 60ms, 120ms, 180ms}, 2},
      {"the bell's own pace, 247 ms", {0ms, 247ms, 494ms}, 3},
  };
  for (const Case& c : cases) {
    Clock::time_point now = t0;
    int rings = 0;
    BellToneOutput bell([&] { ++rings; }, [&] { return now; });
    for (const Clock::duration at : c.tones) {
      // The bell's clock reads this variable by reference, so it must be set before play().
      now = t0 + at;
      bell.play(800.0, 144);
    }
    EXPECT_EQ(rings, c.rings) << c.name;
  }
}

TEST(BellToneOutputTest, SilenceAndDrainDoNotRing) {
  int rings = 0;
  BellToneOutput bell([&] { ++rings; });
  bell.silence();
  bell.drain();
  EXPECT_EQ(rings, 0);
  // This tone rings at once, so neither silence() nor drain() starts the interval.
  bell.play(200.0, 13);
  EXPECT_EQ(rings, 1);
}

// ---------------------------------------------------------------- fallback

// The device is opened at the first tone, and a device that will not open
// already leaves that tone to the bell.
TEST(FallbackToneOutputTest, RingsTheBellOnceThePcmHasFailed) {
  for (const bool opens : {true, false}) {
    auto log = std::make_shared<test::DeviceLog>();
    log->opens = opens;
    auto pcm = std::make_unique<PcmToneOutput>(std::make_unique<test::FakeDevice>(log));
    int rings = 0;
    FallbackToneOutput out(std::move(pcm), std::make_unique<BellToneOutput>([&] { ++rings; }));
    out.play(200.0, 13);
    out.drain();
    EXPECT_EQ(rings, opens ? 0 : 1) << (opens ? "device opens" : "device fails");
    // A device that fails to open gets no write, drain or drop.
    EXPECT_EQ(log->snapshot().empty(), !opens);
  }
}

TEST(MakeToneOutputTest, BellRingsAndOffStaysSilent) {
  int rings = 0;
  makeToneOutput(SoundChoice::Bell, [&] { ++rings; })->play(200.0, 13);
  EXPECT_EQ(rings, 1);
  makeToneOutput(SoundChoice::Off, [&] { ++rings; })->play(200.0, 13);
  EXPECT_EQ(rings, 1);
}

}  // namespace
}  // namespace sound
