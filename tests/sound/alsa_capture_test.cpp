// The PCM output on real ALSA: tones go to ALSA's default device, which a
// configuration written here points at a WAV file behind the null device, as
// the whole tool's tests do through ALSA_CONFIG_PATH.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "sound/fake_device.hpp"
#include "sound/tone_outputs_posix.hpp"
#include "sound/wav_capture.hpp"

namespace sound {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef CRC16CALC_HAVE_ALSA

// ALSA reads its configuration once per process, so one capture serves every
// test here; it is set up before the first ALSA call.
const test::WavCapture& capture() {
  static const test::WavCapture capture;
  static const bool configured = setenv("ALSA_CONFIG_PATH", capture.config().c_str(), 1) == 0;
  EXPECT_TRUE(configured);
  return capture;
}

TEST(AlsaCaptureTest, ExitToneTwiceSoundsAt200HzFor22MillisecondsEach) {
  const test::WavCapture& recording = capture();
  {
    PcmToneOutput out;
    ASSERT_EQ(test::settledState(out), PcmToneOutput::State::Ready);
    out.play(console::soundingFrequency(200.0), 13);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    out.play(console::soundingFrequency(200.0), 13);
    out.drain();
  }  // closing the device completes the file

  test::Recording wav;
  ASSERT_TRUE(test::readRecording(recording.wav(), wav));
  EXPECT_EQ(wav.rate, 48000U);
  test::expectExitTones(wav, 2);
}

TEST(AlsaCaptureTest, DeviceThatDoesNotExistFailsAndDropsTones) {
  capture();
  PcmToneOutput out("crc16calc_no_such_device");
  EXPECT_EQ(test::settledState(out), PcmToneOutput::State::Failed);
  const Clock::time_point before = Clock::now();
  out.play(console::soundingFrequency(200.0), 13);
  out.drain();
  EXPECT_LT(Clock::now() - before, PcmToneOutput::kDrainGrace);
}

#else

TEST(AlsaCaptureTest, ExitToneTwiceSoundsAt200HzFor22MillisecondsEach) { GTEST_SKIP() << "built without ALSA"; }
TEST(AlsaCaptureTest, DeviceThatDoesNotExistFailsAndDropsTones) { GTEST_SKIP() << "built without ALSA"; }

#endif

}  // namespace
}  // namespace sound
