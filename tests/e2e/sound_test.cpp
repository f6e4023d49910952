// The tone the whole tool sounds at the exit prompt, recorded: ALSA's default
// device, as the tool opens it, is pointed at a WAV file behind the null
// device, and the samples are measured once the tool has ended.
#include <gtest/gtest.h>

#include <optional>

#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"
#include "sound/wav_capture.hpp"

namespace e2e {
namespace {

#ifdef CRC16CALC_HAVE_ALSA

TEST(SoundTest, EachExitPromptSoundsOne200HzToneOfAboutTwentyTwoMilliseconds) {
  sound::test::WavCapture recording;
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

  sound::test::Recording wav;
  ASSERT_TRUE(sound::test::readRecording(recording.wav(), wav));
  // Between tones the device is stopped, so the file holds only the tones
  // and the silence written after each.
  sound::test::expectExitTones(wav, 2);
}

#else

TEST(SoundTest, EachExitPromptSoundsOne200HzToneOfAboutTwentyTwoMilliseconds) {
  GTEST_SKIP() << "the tool was built without ALSA";
}

#endif

}  // namespace
}  // namespace e2e
