// The sound library is loaded when the first tone is due, not at start-up:
// a run that sounds nothing never maps it.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <optional>
#include <string>

#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"
#include "sound/wav_capture.hpp"

namespace e2e {
namespace {

#ifdef CRC16CALC_HAVE_ALSA

// Whether the process has the ALSA library mapped.
bool mapsAlsa(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libasound.so") != std::string::npos) return true;
  }
  return false;
}

TEST(SoundLibraryTest, IsLoadedAtTheFirstToneAndNotBefore) {
  sound::test::WavCapture recording;
  PtySession s({.env = {{"CRC16CALC_SOUND", "pcm"},
                        {"ALSA_CONFIG_PATH", recording.config().string()},
                        {"SSH_CONNECTION", std::nullopt},
                        {"SSH_TTY", std::nullopt}}});
  ASSERT_TRUE(waitForField(s, 0));
  EXPECT_FALSE(mapsAlsa(s.pid())) << "mapped at start-up";
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(waitForExitPrompt(s));
  EXPECT_FALSE(mapsAlsa(s.pid())) << "mapped before any tone";
  s.send("x");
  // The tone sounds at the key, as the 2-second pause begins; SIGTERM then
  // ends the tool without waiting the pause out.
  EXPECT_TRUE(s.waitFor([](const PtySession& p) { return mapsAlsa(p.pid()); }, "the library mapped at the tone"));
  s.signal(SIGTERM);
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
}

#else

TEST(SoundLibraryTest, IsLoadedAtTheFirstToneAndNotBefore) { GTEST_SKIP() << "the tool was built without ALSA"; }

#endif

}  // namespace
}  // namespace e2e
