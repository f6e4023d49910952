// The tone the whole tool sounds at the exit prompt, recorded: ALSA's default
// device, as the tool opens it, is pointed at a WAV file behind the null
// device, and the samples are measured once the tool has ended.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"
#include "sound/wave.hpp"

namespace e2e {
namespace {

#ifdef CRC16CALC_HAVE_ALSA

// A temporary directory holding an ALSA configuration whose default PCM
// writes what it plays to recording.wav; removed with its contents.
class AlsaRecording {
public:
  AlsaRecording() {
    std::string pattern = (std::filesystem::temp_directory_path() / "crc16calc-e2e-sound-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    dir_ = pattern;
    std::ofstream conf(config());
    conf << "pcm.!default {\n  type file\n  slave.pcm { type null }\n";
    conf << "  file \"" << wav().string() << "\"\n";
    conf << "  format \"wav\"\n}\n";
  }
  ~AlsaRecording() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  AlsaRecording(const AlsaRecording&) = delete;
  AlsaRecording& operator=(const AlsaRecording&) = delete;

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

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = size; i-- > 0;) v = v << 8U | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Reads the file, failing the test unless it is mono 16-bit PCM and its
// chunk sizes were filled in: the device was closed, so its data chunk ends
// exactly at the end of the file.
testing::AssertionResult readRecording(const std::filesystem::path& path, Recording& out) {
  std::error_code missing;
  const std::uintmax_t length = std::filesystem::file_size(path, missing);
  if (missing) return testing::AssertionFailure() << "no recording at " << path << ": the tool opened no PCM device";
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

// 0.4 clock ticks of 65536/1193182 s: the tone each exit prompt sounds.
constexpr double kToneSeconds = 0.4 * 65536.0 / 1193182.0;

TEST(SoundTest, EachExitPromptSoundsOne200HzToneOfAboutTwentyTwoMilliseconds) {
  AlsaRecording recording;
  {
    PtySession s({.env = {{"CRC16CALC_SOUND", "pcm"},
                          {"ALSA_CONFIG_PATH", recording.config().string()},
                          {"SSH_CONNECTION", std::nullopt},
                          {"SSH_TTY", std::nullopt}}});
    ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
    ASSERT_TRUE(waitForExitPrompt(s));
    s.send("x");
    ASSERT_TRUE(waitForField(s, 0));
    ASSERT_TRUE(typeFields(s, {"2", "3", "0", "10"}));
    ASSERT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50686  C5FE"));
    ASSERT_TRUE(waitForExitPrompt(s));
    s.send("s");
    // The file is complete only once the tool has closed its device.
    ASSERT_EQ(s.waitExit(), ExitStatus::exited(0));
  }

  Recording wav;
  ASSERT_TRUE(readRecording(recording.wav(), wav));
  ASSERT_GT(wav.rate, 0U);
  // Between tones the device is stopped, so the file holds only the tones
  // and the silence written after each; a millisecond of zeros parts them.
  const std::vector<sound::test::Burst> bursts = sound::test::findBursts(wav.samples, wav.rate / 1000);
  ASSERT_EQ(bursts.size(), 2U) << wav.samples.size() << " samples at " << wav.rate << " Hz";
  double total = 0.0;
  for (const sound::test::Burst& burst : bursts) {
    const double seconds = static_cast<double>(burst.length()) / wav.rate;
    total += seconds;
    EXPECT_NEAR(seconds, kToneSeconds, 0.15 * kToneSeconds);
    const std::span<const std::int16_t> tone = std::span(wav.samples).subspan(burst.begin, burst.length());
    EXPECT_NEAR(sound::test::zeroCrossingHz(tone, wav.rate), 200.0, 0.02 * 200.0);
  }
  EXPECT_NEAR(total, 2 * kToneSeconds, 0.15 * 2 * kToneSeconds);
}

#else

TEST(SoundTest, EachExitPromptSoundsOne200HzToneOfAboutTwentyTwoMilliseconds) {
  GTEST_SKIP() << "the tool was built without ALSA";
}

#endif

}  // namespace
}  // namespace e2e
