// Recording what ALSA's default device plays: a configuration in a temporary
// directory points the device at a WAV file behind the null device; the
// file is read back once the device has been closed.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/platform.hpp"
#include "sound/wave.hpp"

namespace sound::test {

// The directory with the configuration (config(), for ALSA_CONFIG_PATH)
// and the file it records to (wav()); removed with its contents.
class WavCapture {
public:
  WavCapture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "crc16calc-sound-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    dir_ = pattern;
    std::ofstream conf(config());
    conf << "pcm.!default {\n  type file\n  slave.pcm { type null }\n";
    conf << "  file \"" << wav().string() << "\"\n";
    conf << "  format \"wav\"\n}\n";
  }
  ~WavCapture() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  WavCapture(const WavCapture&) = delete;
  WavCapture& operator=(const WavCapture&) = delete;

  std::filesystem::path config() const { return dir_ / "asound.conf"; }
  std::filesystem::path wav() const { return dir_ / "recording.wav"; }

private:
  std::filesystem::path dir_;
};

// A complete mono 16-bit PCM WAV file: its rate and samples.
struct Recording {
  unsigned rate = 0;
  std::vector<std::int16_t> samples;
};

inline std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = size; i-- > 0;) v = v << 8U | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Reads the file, failing unless it is mono 16-bit PCM and its chunk sizes
// were filled in: the device was closed, so the data ends with the file.
inline testing::AssertionResult readRecording(const std::filesystem::path& path, Recording& out) {
  std::error_code missing;
  const std::uintmax_t length = std::filesystem::file_size(path, missing);
  if (missing) return testing::AssertionFailure() << "no recording at " << path << ": no PCM device was opened";
  std::string bytes(length, '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return testing::AssertionFailure() << "not a WAV file (" << bytes.size() << " bytes)";
  }
  if (littleEndian(bytes, 4, 4) != bytes.size() - 8) {
    return testing::AssertionFailure() << "RIFF size " << littleEndian(bytes, 4, 4) << " for a file of " << bytes.size()
                                       << " bytes: the device was not closed";
  }
  bool haveFormat = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view id = std::string_view(bytes).substr(at, 4);
    const std::size_t size = littleEndian(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body) return testing::AssertionFailure() << "chunk '" << id << "' runs past the end";
    if (id == "fmt ") {
      const unsigned format = littleEndian(bytes, body, 2);
      const unsigned channels = littleEndian(bytes, body + 2, 2);
      const unsigned bits = littleEndian(bytes, body + 14, 2);
      if (size < 16 || format != 1 || channels != 1 || bits != 16) {
        return testing::AssertionFailure()
               << "format " << format << ", " << channels << " channels, " << bits << " bits: not mono 16-bit PCM";
      }
      out.rate = littleEndian(bytes, body + 4, 4);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return testing::AssertionFailure() << "data chunk before the format chunk";
      out.samples.resize(size / 2);
      std::memcpy(out.samples.data(), bytes.data() + body, out.samples.size() * 2);
      return testing::AssertionSuccess();
    }
    at = body + size + (size & 1U);
  }
  return testing::AssertionFailure() << "no data chunk";
}

// The exit prompt's tone: 13 units of 1/32 of a 65536/1193182 s tick.
inline constexpr double kExitToneSeconds = console::unitsToSeconds(13);  // 22.31 ms

// Expects exactly `count` tones of about 200 Hz and kExitToneSeconds each,
// parted by silence (the device is stopped between tones).
inline void expectExitTones(const Recording& wav, std::size_t count) {
  ASSERT_GT(wav.rate, 0U);
  const std::vector<Burst> bursts = findBursts(wav.samples, wav.rate / 1000);
  ASSERT_EQ(bursts.size(), count) << wav.samples.size() << " samples at " << wav.rate << " Hz";
  double total = 0.0;
  for (const Burst& burst : bursts) {
    const double seconds = static_cast<double>(burst.length()) / wav.rate;
    total += seconds;
    EXPECT_NEAR(seconds, kExitToneSeconds, 0.15 * kExitToneSeconds);
    const std::span<const std::int16_t> tone = std::span(wav.samples).subspan(burst.begin, burst.length());
    EXPECT_NEAR(zeroCrossingHz(tone, wav.rate), 200.0, 0.02 * 200.0);
  }
  const double expected = static_cast<double>(count) * kExitToneSeconds;
  EXPECT_NEAR(total, expected, 0.15 * expected);
}

}  // namespace sound::test
