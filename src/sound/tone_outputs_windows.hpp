// The speaker on Windows: a square wave through waveOut, the Beep function
// where no wave device opens, or nothing, as sound_rules.hpp chooses.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "sound/sound_rules.hpp"

namespace sound {

// waveOut's default device at 48000 Hz, 16-bit mono, opened at the first
// tone. Each tone is one buffer written at once; a new tone or silence()
// resets the device first, so a tone replaces the one sounding. A device
// that does not open makes every tone go to the fallback.
class WaveToneOutput final : public console::ToneOutput {
public:
  explicit WaveToneOutput(std::unique_ptr<console::ToneOutput> fallback);
  ~WaveToneOutput() override;
  WaveToneOutput(const WaveToneOutput&) = delete;
  WaveToneOutput& operator=(const WaveToneOutput&) = delete;

  void play(double hz, console::TickUnits duration) override;
  void silence() override;
  // Waits until the last tone has played, at most its length and a second.
  void drain() override;

  static constexpr unsigned kRate = 48000;

private:
  bool open();
  void release();

  std::unique_ptr<console::ToneOutput> fallback_;
  HWAVEOUT device_ = nullptr;
  HANDLE done_ = nullptr;
  bool failed_ = false;
  WAVEHDR header_{};
  std::vector<std::int16_t> samples_;
  bool prepared_ = false;
  DWORD toneMs_ = 0;
};

// Beep(): the system's own tone, which returns once it has sounded.
class BeepToneOutput final : public console::ToneOutput {
public:
  void play(double hz, console::TickUnits duration) override;
  void silence() override {}
};

// The output for a choice: for Pcm, waveOut falling back to Beep; for
// Bell, Beep; for Off, silence.
std::unique_ptr<console::ToneOutput> makeToneOutput(SoundChoice choice);

}  // namespace sound
