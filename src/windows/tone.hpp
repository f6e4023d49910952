// The speaker on Windows: a square wave through waveOut, the Beep function
// where no wave device opens, or nothing, as CRC16CALC_SOUND chooses.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace windows {

// One period after another of a square wave at hz, for the given frames,
// as 16-bit samples at `rate` (a quarter of full scale).
std::vector<std::int16_t> squareWave(double hz, std::size_t frames, unsigned rate);

// The frames a tone of `units` lasts at `rate`, rounded.
std::size_t toneFrames(console::TickUnits units, unsigned rate);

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

class SilentToneOutput final : public console::ToneOutput {
public:
  void play(double, console::TickUnits) override {}
  void silence() override {}
};

enum class SoundChoice { Pcm, Bell, Off };

struct SoundDecision {
  SoundChoice choice = SoundChoice::Pcm;
  // The setting held something other than pcm, bell or off (in any case).
  bool unknownSetting = false;
};

// The choice for the value of CRC16CALC_SOUND (empty: unset).
SoundDecision chooseSound(const std::string& setting);

std::unique_ptr<console::ToneOutput> makeToneOutput(SoundChoice choice);

}  // namespace windows
