/*
 * Checks the rules of sound that need no device: the length of a tone in frames, the samples of
 * the square wave, and the choice between PCM, bell and silence. That choice follows a valid
 * setting first, then the signs of an SSH session, then whether a wave device can be had.
 */
#include "sound/sound_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace sound {
namespace {

// ---------------------------------------------------------------- wave

TEST(SquareWave, OfTheToneLength) {
  // 13 units (0.4 tick), about 22.3 ms: 1071 frames at 48000 Hz.
  EXPECT_EQ(toneFrames(13, 48000), 1071);
  const std::vector<std::int16_t> wave = squareWave(200.0, 1071, 48000);
  ASSERT_EQ(wave.size(), 1071U);
  // 200 Hz at 48000 Hz: 120 frames high, 120 low.
  EXPECT_TRUE(std::all_of(wave.begin(), wave.begin() + 120, [](std::int16_t s) { return s > 0; }));
  EXPECT_TRUE(std::all_of(wave.begin() + 120, wave.begin() + 240, [](std::int16_t s) { return s < 0; }));
  // Frame 240 begins the second cycle, so the wave is high again.
  EXPECT_GT(wave[240], 0);
}

TEST(SquareWave, NoUnitsNoFramesAndAnInaudibleToneIsSilence) {
  EXPECT_EQ(toneFrames(0, 48000), 0);
  EXPECT_EQ(toneFrames(-5, 48000), 0);
  // The upper limit of an audible tone lies between 20000 and 20000.5 Hz: the latter is silent
  // here, while exactly 20000 Hz still sounds in the check below.
  for (const double hz : {0.0, -1.0, 20000.5, 1193182.0}) {
    const std::vector<std::int16_t> wave = squareWave(hz, 100, 48000);
    EXPECT_TRUE(std::all_of(wave.begin(), wave.end(), [](std::int16_t s) { return s == 0; })) << hz;
  }
  EXPECT_EQ(squareSample(0, 20000.0, 48000), kAmplitude);
}

// ---------------------------------------------------------------- choice

TEST(ChooseSoundTest, FollowsTheSettingThenTheSessionThenTheBuild) {
  struct Case {
    SoundEnvironment environment;
    bool haveDevice;
    SoundChoice choice;
    bool unknownSetting;
  };
  const SoundEnvironment local{};
  const SoundEnvironment overSsh{"", "10.0.0.2 50022 10.0.0.1 22", "/dev/pts/3"};
  // The strings of an environment are the setting, the SSH connection and the SSH terminal; either
  // of the last two is enough to choose the bell. The setting is matched as a whole word in any
  // case, so "pcm " with its blank and the shortened "bel" are both unknown. An unknown setting
  // leaves the choice to the other rules: "loud" gives PCM locally and the bell over SSH, with the
  // flag raised both times.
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
      // PCM cannot be had without a wave device.
      {{"pcm", "", ""}, false, SoundChoice::Bell, false},
      // An unknown setting is ignored and reported.
      {{"loud", "", ""}, true, SoundChoice::Pcm, true},
      {{"loud", "", "/dev/pts/3"}, true, SoundChoice::Bell, true},
      {{"pcm ", "", ""}, true, SoundChoice::Pcm, true},
      {{"bel", "", ""}, false, SoundChoice::Bell, true},
  };
  for (const Case& c : cases) {
    const SoundDecision d = chooseSound(c.environment, c.haveDevice);
    // The cases have no names, so the message spells out the inputs of the one that failed.
    const std::string what = "CRC16CALC_SOUND='" + c.environment.sound + "' SSH_CONNECTION='" +
                             c.environment.sshConnection + "' SSH_TTY='" + c.environment.sshTty +
                             "' device=" + (c.haveDevice ? "yes" : "no");
    EXPECT_EQ(d.choice, c.choice) << what;
    EXPECT_EQ(d.unknownSetting, c.unknownSetting) << what;
  }
}

}  // namespace
}  // namespace sound
