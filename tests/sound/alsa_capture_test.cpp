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
#include "sound/tone_outputs.hpp"
#include "sound/wave.hpp"

namespace sound {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef CRC16CALC_HAVE_ALSA

// The WAV file ALSA's default device writes to. The configuration is set up
// once per process, before the first ALSA call, and removed at its end.
const std::filesystem::path& captureFile() {
  struct Capture {
    Capture() {
      std::string pattern = (std::filesystem::temp_directory_path() / "crc16calc-sound-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
      dir = pattern;
      wav = dir / "capture.wav";
      const std::filesystem::path conf = dir / "asound.conf";
      std::ofstream(conf) << "pcm.!default {\n"
                             "  type file\n"
                             "  slave.pcm { type null }\n"
                             "  file \"" << wav.string() << "\"\n"
                             "  format \"wav\"\n"
                             "}\n";
      setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    }
    ~Capture() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir;
    std::filesystem::path wav;
  };
  static const Capture capture;
  return capture.wav;
}

struct Wav {
  unsigned rate = 0;
  unsigned channels = 0;
  unsigned bits = 0;
  std::vector<std::int16_t> samples;
};

std::uint32_t le(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = size; i-- > 0;) v = v << 8U | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The format and the samples of a PCM WAV file; a data chunk whose length
// was never filled in runs to the end of the file.
Wav readWav(const std::filesystem::path& path) {
  std::string bytes(std::filesystem::file_size(path), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Wav wav;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wav;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = std::min<std::size_t>(le(bytes, at + 4, 4), bytes.size() - at - 8);
    const std::size_t body = at + 8;
    if (id == "fmt " && size >= 16) {
      wav.channels = le(bytes, body + 2, 2);
      wav.rate = le(bytes, body + 4, 4);
      wav.bits = le(bytes, body + 14, 2);
    } else if (id == "data") {
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), bytes.data() + body, wav.samples.size() * 2);
    }
    at = body + size + (size & 1U);
  }
  return wav;
}

TEST(AlsaCaptureTest, ExitToneTwiceSoundsAt200HzFor22MillisecondsEach) {
  const std::filesystem::path& wavPath = captureFile();
  {
    PcmToneOutput out;
    ASSERT_EQ(test::settledState(out), PcmToneOutput::State::Ready);
    out.play(console::soundingFrequency(200.0), 13);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    out.play(console::soundingFrequency(200.0), 13);
    out.drain();
  }  // closing the device completes the file

  const Wav wav = readWav(wavPath);
  ASSERT_EQ(wav.channels, 1U);
  ASSERT_EQ(wav.bits, 16U);
  ASSERT_EQ(wav.rate, 48000U);
  const auto bursts = test::findBursts(wav.samples, wav.rate / 1000);
  ASSERT_EQ(bursts.size(), 2U);
  constexpr double kToneSeconds = 13 * 65536.0 / 1193182.0 / 32.0;  // 22.31 ms
  double total = 0.0;
  for (const test::Burst& b : bursts) {
    const double seconds = static_cast<double>(b.length()) / wav.rate;
    total += seconds;
    EXPECT_NEAR(seconds, kToneSeconds, 0.15 * kToneSeconds);
    const std::span<const std::int16_t> tone = std::span(wav.samples).subspan(b.begin, b.length());
    EXPECT_NEAR(test::zeroCrossingHz(tone, wav.rate), 200.0, 0.02 * 200.0);
  }
  EXPECT_NEAR(total, 2 * kToneSeconds, 0.15 * 2 * kToneSeconds);
}

TEST(AlsaCaptureTest, DeviceThatDoesNotExistFailsAndDropsTones) {
  captureFile();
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
