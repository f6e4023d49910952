/*
 * Plays tones on Windows as whole buffers of samples handed to waveOut, or through Beep when the
 * wave device does not open. The device reads samples_ in place through header_, so play, silence
 * and the destructor reset it before they release the header. A done event and the header's flag
 * tell drain when the buffer has finished.
 */
#include "sound/tone_outputs_windows.hpp"

#include <algorithm>
#include <cmath>

namespace sound {

WaveToneOutput::WaveToneOutput(std::unique_ptr<console::ToneOutput> fallback) : fallback_(std::move(fallback)) {}

WaveToneOutput::~WaveToneOutput() {
  // The order matters: the reset gives the buffer back, the header is then unprepared, and the
  // device closes before the event it signals.
  if (device_ != nullptr) {
    waveOutReset(device_);
    release();
    waveOutClose(device_);
  }
  if (done_ != nullptr) CloseHandle(done_);
}

bool WaveToneOutput::open() {
  if (device_ != nullptr) return true;
  // A failed open is remembered, so later tones go straight to the fallback without another try.
  if (failed_) return false;
  done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kRate * 2;
  if (done_ == nullptr || waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done_), 0,
                                      CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    device_ = nullptr;
    failed_ = true;
    return false;
  }
  return true;
}

void WaveToneOutput::release() {
  if (!prepared_) return;
  waveOutUnprepareHeader(device_, &header_, sizeof header_);
  prepared_ = false;
}

void WaveToneOutput::play(double hz, console::TickUnits duration) {
  if (!open()) {
    if (fallback_) fallback_->play(hz, duration);
    return;
  }
  // The buffer must be back from the device before samples_ is replaced, since assigning it can
  // free the memory being played.
  waveOutReset(device_);
  release();
  // Above hearing a tone plays as silence (squareSample).
  samples_ = squareWave(hz, static_cast<std::size_t>(toneFrames(duration, kRate)), kRate);
  if (samples_.empty()) return;
  // The added 1 covers the division rounding down: 4800 samples give 100 + 1 = 101 ms, so drain
  // waits at most 1101 ms.
  toneMs_ = static_cast<DWORD>(samples_.size() * 1000 / kRate) + 1;
  header_ = WAVEHDR{};
  header_.lpData = reinterpret_cast<LPSTR>(samples_.data());
  header_.dwBufferLength = static_cast<DWORD>(samples_.size() * sizeof(std::int16_t));
  // Clears a signal left over from opening the device or from an earlier tone.
  ResetEvent(done_);
  if (waveOutPrepareHeader(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) return;
  prepared_ = true;
  waveOutWrite(device_, &header_, sizeof header_);
}

void WaveToneOutput::silence() {
  if (device_ != nullptr) {
    waveOutReset(device_);
    release();
  }
  if (fallback_) fallback_->silence();
}

void WaveToneOutput::drain() {
  if (device_ != nullptr && prepared_) {
    const DWORD most = toneMs_ + 1000;
    const ULONGLONG start = GetTickCount64();
    // The flag decides, not the event: a stale signal only causes one more turn, with the wait cut
    // to the time remaining.
    while ((header_.dwFlags & WHDR_DONE) == 0) {
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= most) break;
      WaitForSingleObject(done_, static_cast<DWORD>(most - spent));
    }
    release();
  }
  if (fallback_) fallback_->drain();
}

void BeepToneOutput::play(double hz, console::TickUnits duration) {
  // Beep takes 37 to 32767 Hz and whole milliseconds.
  const auto frequency = static_cast<DWORD>(std::clamp(std::lround(hz), 37L, 32767L));
  // A tone under half a millisecond rounds to 0 and is raised to 1.
  const auto ms = static_cast<DWORD>(std::max(1L, std::lround(console::unitsToSeconds(duration) * 1000.0)));
  Beep(frequency, ms);
}

std::unique_ptr<console::ToneOutput> makeToneOutput(SoundChoice choice) {
  switch (choice) {
    case SoundChoice::Pcm:
      return std::make_unique<WaveToneOutput>(std::make_unique<BeepToneOutput>());
    case SoundChoice::Bell:
      return std::make_unique<BeepToneOutput>();
    case SoundChoice::Off:
      break;
  }
  return std::make_unique<SilentToneOutput>();
}

}  // namespace sound
