// The speaker's rules on every system: which sound a session gets, the
// frames of a tone's square wave, and the output that plays nothing. Only
// the devices differ between systems (tone_outputs_posix.hpp,
// tone_outputs_windows.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace sound {

// Whether this build plays the square wave itself: through waveOut on
// Windows, through ALSA on POSIX when ALSA was found at build time.
#if defined(_WIN32) || defined(CRC16CALC_HAVE_ALSA)
inline constexpr bool kHaveWaveDevice = true;
#else
inline constexpr bool kHaveWaveDevice = false;
#endif

// ---------------------------------------------------------------- wave

// Peak sample value of the square wave: a quarter of full scale.
inline constexpr std::int16_t kAmplitude = 8192;

// Above this a tone is inaudible; a square wave there would only alias into
// audible junk, so it plays as silence of the same length.
inline constexpr double kHighestAudibleHz = 20000.0;

// The number of sample frames a tone of the given console units lasts at a
// sample rate: units × 65536 / 1193182 / 32 seconds, rounded to a frame
// (13 units at 48000 Hz give 1071 frames, 22.3 ms); 0 for no units.
std::int64_t toneFrames(console::TickUnits units, unsigned rate);

// Sample `index` of a square wave at `hz` from phase 0, high for the first
// half of each cycle, at `rate` samples a second; 0 for a tone that is not
// audible.
std::int16_t squareSample(std::int64_t index, double hz, unsigned rate);

// The first `frames` samples of that wave.
std::vector<std::int16_t> squareWave(double hz, std::size_t frames, unsigned rate);

// ---------------------------------------------------------------- silent

// The speaker where sound is turned off or cannot serve: it sounds nothing.
class SilentToneOutput final : public console::ToneOutput {
public:
  void play(double, console::TickUnits) override {}
  void silence() override {}
};

// ---------------------------------------------------------------- choice

// Pcm: the square wave on the sound device; Bell: the terminal's bell (on
// Windows the system's Beep); Off: nothing.
enum class SoundChoice { Pcm, Bell, Off };

// The environment variables the choice depends on; an unset variable is
// empty, and an empty value counts as unset.
struct SoundEnvironment {
  std::string sound;          // CRC16CALC_SOUND: pcm, bell or off, in any case
  std::string sshConnection;  // SSH_CONNECTION
  std::string sshTty;         // SSH_TTY
};

SoundEnvironment readSoundEnvironment();

struct SoundDecision {
  SoundChoice choice = SoundChoice::Pcm;
  // CRC16CALC_SOUND held something other than pcm, bell or off; it was
  // ignored (the caller may warn).
  bool unknownSetting = false;
};

// CRC16CALC_SOUND decides when it names a choice; pcm without a wave device
// built in gives the bell. Otherwise: the bell in a remote session
// (SSH_CONNECTION or SSH_TTY set: the sound would play on the far machine)
// or without a wave device, else PCM.
SoundDecision chooseSound(const SoundEnvironment& environment, bool haveWaveDevice = kHaveWaveDevice);

}  // namespace sound
