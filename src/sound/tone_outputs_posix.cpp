/*
 * Builds the tone output for a sound choice and routes tones through it. With ALSA built in, the
 * PCM choice wraps a PCM output and a bell: each tone checks the PCM state and goes to one of the
 * two. The bell ignores pitch and length and limits only how often it rings.
 */
#include "sound/tone_outputs_posix.hpp"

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
  // Only a tone that rings moves lastRing_: tones at 0, 60 and 120 ms ring at 0 and 120.
  if (lastRing_ && now - *lastRing_ < kMinInterval) return;
  lastRing_ = now;
  ring_();
}

// ---------------------------------------------------------------- fallback

FallbackToneOutput::FallbackToneOutput(std::unique_ptr<PcmToneOutput> pcm,
                                       std::unique_ptr<console::ToneOutput> fallback)
    : pcm_(std::move(pcm)), fallback_(std::move(fallback)) {}

void FallbackToneOutput::play(double hz, console::TickUnits duration) {
  if (pcm_->state() == PcmToneOutput::State::Unopened) {
    pcm_->open();
    pcm_->awaitOpened(kFirstOpenWait);
  }
  // A device still opening when the wait ends has not failed, so its tone goes to the PCM output.
  if (pcm_->failed()) {
    fallback_->play(hz, duration);
  } else {
    pcm_->play(hz, duration);
  }
}

void FallbackToneOutput::silence() {
  // Both are told, because tones may have gone to each of them.
  pcm_->silence();
  fallback_->silence();
}

void FallbackToneOutput::drain() {
  pcm_->drain();
  fallback_->drain();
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
      break;
  }
  return std::make_unique<SilentToneOutput>();
}

}  // namespace sound
