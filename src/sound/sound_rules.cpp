/*
 * Counts a tone's frames, computes its square-wave samples and picks a session's sound from the
 * environment. The wave functions keep no state, so a tone can be made in pieces by carrying the
 * frame index on. readSoundEnvironment() copies the variables first; chooseSound() then reads only
 * its arguments.
 */
#include "sound/sound_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace sound {

std::int64_t toneFrames(console::TickUnits units, unsigned rate) {
  if (units <= 0) return 0;
  return std::llround(console::unitsToSeconds(units) * static_cast<double>(rate));
}

std::int16_t squareSample(std::int64_t index, double hz, unsigned rate) {
  if (hz <= 0.0 || hz > kHighestAudibleHz) return 0;
  // Taken from the index, not a running sum, so rounding errors do not build up. At 12000 Hz and
  // rate 48000 a step is 0.25: samples 0 and 1 are high, 2 and 3 low.
  double phase = static_cast<double>(index) * (hz / static_cast<double>(rate));
  phase -= std::floor(phase);
  return phase < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
}

std::vector<std::int16_t> squareWave(double hz, std::size_t frames, unsigned rate) {
  std::vector<std::int16_t> samples(frames);
  for (std::size_t i = 0; i < frames; ++i) samples[i] = squareSample(static_cast<std::int64_t>(i), hz, rate);
  return samples;
}

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  return std::ranges::equal(
      text, lower, [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; });
}

}  // namespace

SoundEnvironment readSoundEnvironment() {
  return SoundEnvironment{variable("CRC16CALC_SOUND"), variable("SSH_CONNECTION"), variable("SSH_TTY")};
}

SoundDecision chooseSound(const SoundEnvironment& environment, bool haveWaveDevice) {
  const std::string_view setting = environment.sound;
  if (equalsIgnoringCase(setting, "pcm")) return {haveWaveDevice ? SoundChoice::Pcm : SoundChoice::Bell};
  if (equalsIgnoringCase(setting, "bell")) return {SoundChoice::Bell};
  if (equalsIgnoringCase(setting, "off")) return {SoundChoice::Off};
  const bool remote = !environment.sshConnection.empty() || !environment.sshTty.empty();
  // The three names have returned above, so text left here is unknown: "loud" in a local session
  // with a wave device gives Pcm and true.
  return {remote || !haveWaveDevice ? SoundChoice::Bell : SoundChoice::Pcm, !setting.empty()};
}

}  // namespace sound
