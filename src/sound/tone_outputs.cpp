/*
 * Chooses and builds the speaker: square wave with a bell behind it, bell alone, or silence. The
 * environment is read into a value, chooseSound() turns it into a choice, and makeToneOutput()
 * builds the matching output. The fallback output looks at the wave device's state on every tone,
 * so a device that fails later hands the following tones to the bell.
 */
#include "sound/tone_outputs.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace sound {

// ---------------------------------------------------------------- bell

BellToneOutput::BellToneOutput(std::function<void()> ring, std::function<Clock::time_point()> now)
    : ring_(std::move(ring)), now_(std::move(now)) {}

void BellToneOutput::play(double, console::TickUnits) {
  const Clock::time_point now = now_();
  // The first tone has no earlier ring and passes. A skipped tone leaves lastRing_ alone, so a
  // fast run of tones still rings once the interval since the last real ring is over.
  if (lastRing_ && now - *lastRing_ < kMinInterval) return;
  lastRing_ = now;
  ring_();
}

// ---------------------------------------------------------------- fallback

FallbackToneOutput::FallbackToneOutput(std::unique_ptr<PcmToneOutput> pcm,
                                       std::unique_ptr<console::ToneOutput> fallback)
    : pcm_(std::move(pcm)), fallback_(std::move(fallback)) {}

void FallbackToneOutput::play(double hz, console::TickUnits duration) {
  // Only the first tone waits, and only until opening succeeds, fails or the time is up. Without
  // the wait, a device that cannot open would swallow that tone instead of leaving it to the bell.
  if (pcm_->state() == PcmToneOutput::State::Unopened) {
    pcm_->open();
    pcm_->awaitOpened(kFirstOpenWait);
  }
  if (pcm_->failed()) {
    fallback_->play(hz, duration);
  } else {
    pcm_->play(hz, duration);
  }
}

void FallbackToneOutput::silence() {
  pcm_->silence();
  fallback_->silence();
}

void FallbackToneOutput::drain() {
  // Returns at once when the wave device was never opened or has failed, so the fallback's turn is
  // not held up.
  pcm_->drain();
  fallback_->drain();
}

// ---------------------------------------------------------------- choice

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  // Only `text` is folded, so `lower` must already be lower case; lengths must match too: "PCM"
  // equals "pcm", "pcm " does not.
  return std::ranges::equal(
      text, lower, [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; });
}

}  // namespace

SoundEnvironment readSoundEnvironment() {
  return SoundEnvironment{variable("CRC16CALC_SOUND"), variable("SSH_CONNECTION"), variable("SSH_TTY")};
}

SoundDecision chooseSound(const SoundEnvironment& environment, bool haveAlsa) {
  const std::string_view setting = environment.sound;
  if (equalsIgnoringCase(setting, "pcm")) return {haveAlsa ? SoundChoice::Pcm : SoundChoice::Bell};
  if (equalsIgnoringCase(setting, "bell")) return {SoundChoice::Bell};
  if (equalsIgnoringCase(setting, "off")) return {SoundChoice::Off};
  const bool remote = !environment.sshConnection.empty() || !environment.sshTty.empty();
  return {remote || !haveAlsa ? SoundChoice::Bell : SoundChoice::Pcm, !setting.empty()};
}

std::unique_ptr<console::ToneOutput> makeToneOutput(SoundChoice choice, std::function<void()> ringBell) {
  switch (choice) {
    case SoundChoice::Pcm:
#ifdef CRC16CALC_HAVE_ALSA
      return std::make_unique<FallbackToneOutput>(std::make_unique<PcmToneOutput>(),
                                                  std::make_unique<BellToneOutput>(std::move(ringBell)));
#else
      return std::make_unique<BellToneOutput>(std::move(ringBell));
#endif
    case SoundChoice::Bell:
      return std::make_unique<BellToneOutput>(std::move(ringBell));
    case SoundChoice::Off:
      // Leaves the switch for the silent output below; ringBell is dropped unused.
      break;
  }
  return std::make_unique<console::SilentToneOutput>();
}

}  // namespace sound
