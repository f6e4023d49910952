/*
 * Checks the bell, the fallback from PCM to the bell and the choice between outputs without sound
 * hardware. Rings are counted by callbacks that add to a local counter, and the rate-limit test
 * moves the bell's clock by hand, so no case has to wait. The fallback test puts a FakeDevice
 * behind the PCM output and sets in its log whether it opens. The choice test hands its
 * environment over as an argument, so no real variable has to be set.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sound/fake_device.hpp"
#include "sound/tone_outputs.hpp"

namespace sound {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- bell

TEST(BellToneOutputTest, RingsAtMostOncePerHundredMilliseconds) {
  // The hand-driven clock starts at its zero, so a bell that took a zero time for its last ring
  // would swallow the very first tone.
  const Clock::time_point t0{};
  struct Case {
    const char* name;
    std::vector<Clock::duration> tones;  // when each tone is played, from t0
    int rings;
  };
  // For 0, 60, 120 and 180 ms the bell rings at 0 and at 120, since 60 lies inside the first
  // interval and 180 only 60 ms after the second ring. Counted from the last tone, no gap would
  // reach 100 ms and there would be one ring.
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
    // A new bell for each case, so that the time of the last ring does not carry over.
    BellToneOutput bell([&] { ++rings; }, [&] { return now; });
    for (const Clock::duration at : c.tones) {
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
  // Shows that the callback is connected; otherwise the zero above would prove nothing.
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
    // The device opens on the player thread, so the outcome is known only after this wait.
    out.drain();
    EXPECT_EQ(rings, opens ? 0 : 1) << (opens ? "device opens" : "device fails");
    EXPECT_EQ(log->snapshot().empty(), !opens);
  }
}

// ---------------------------------------------------------------- choice

TEST(ChooseSoundTest, FollowsTheSettingThenTheSessionThenTheBuild) {
  struct Case {
    SoundEnvironment environment;
    bool haveAlsa;
    SoundChoice choice;
    bool unknownSetting;
  };
  const SoundEnvironment local{};
  const SoundEnvironment overSsh{"", "10.0.0.2 50022 10.0.0.1 22", "/dev/pts/3"};
  // Each environment lists the setting, SSH_CONNECTION and SSH_TTY, in that order. Either SSH
  // variable alone is enough to pick the bell. Letter case is ignored but a trailing blank is not,
  // so "pcm " counts as unknown.
  const std::vector<Case> cases = {
      {local, true, SoundChoice::Pcm, false},
      {local, false, SoundChoice::Bell, false},
      {overSsh, true, SoundChoice::Bell, false},
      {{"", "10.0.0.2 50022 10.0.0.1 22", ""}, true, SoundChoice::Bell, false},
      {{"", "", "/dev/pts/3"}, true, SoundChoice::Bell, false},
      // The setting wins over the session, in any case.
      {{"pcm", "10.0.0.2 50022 10.0.0.1 22", "/dev/pts/3"}, true, SoundChoice::Pcm, false},
      {{"PCM", "", ""}, true, SoundChoice::Pcm, false},
      {{"Bell", "", ""}, true, SoundChoice::Bell, false},
      {{"OFF", "", ""}, true, SoundChoice::Off, false},
      {{"off", "10.0.0.2 50022 10.0.0.1 22", ""}, false, SoundChoice::Off, false},
      // PCM cannot be had without ALSA.
      {{"pcm", "", ""}, false, SoundChoice::Bell, false},
      // An unknown setting is ignored and reported.
      {{"loud", "", ""}, true, SoundChoice::Pcm, true},
      {{"loud", "", "/dev/pts/3"}, true, SoundChoice::Bell, true},
      {{"pcm ", "", ""}, true, SoundChoice::Pcm, true},
      {{"bel", "", ""}, false, SoundChoice::Bell, true},
  };
  for (const Case& c : cases) {
    const SoundDecision d = chooseSound(c.environment, c.haveAlsa);
    const std::string what = "CRC16CALC_SOUND='" + c.environment.sound + "' SSH_CONNECTION='" +
                             c.environment.sshConnection + "' SSH_TTY='" + c.environment.sshTty +
                             "' alsa=" + (c.haveAlsa ? "yes" : "no");
    EXPECT_EQ(d.choice, c.choice) << what;
    EXPECT_EQ(d.unknownSetting, c.unknownSetting) << what;
  }
}

TEST(MakeToneOutputTest, BellRingsAndOffStaysSilent) {
  int rings = 0;
  makeToneOutput(SoundChoice::Bell, [&] { ++rings; })->play(200.0, 13);
  EXPECT_EQ(rings, 1);
  // Both outputs share the counter, so it must still read 1 after this tone.
  makeToneOutput(SoundChoice::Off, [&] { ++rings; })->play(200.0, 13);
  EXPECT_EQ(rings, 1);
}

}  // namespace
}  // namespace sound
