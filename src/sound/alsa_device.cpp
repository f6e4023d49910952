#ifdef CRC16CALC_HAVE_ALSA

#include <alsa/asoundlib.h>

#include <mutex>
#include <utility>

#include "sound/tone_outputs.hpp"

namespace sound {

namespace {

constexpr unsigned kRate = 48000;
// The whole buffer; ALSA splits it into four periods of 7.5 ms.
constexpr unsigned kLatencyMicroseconds = 30000;
// Failed writes in a row that recovery could not cure before the device is
// given up.
constexpr int kMaxRecoveries = 8;

// ALSA writes its error messages to standard error, which is the terminal
// the tool draws on.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

class AlsaDevice final : public PcmDevice {
public:
  explicit AlsaDevice(std::string name) : name_(std::move(name)) {}
  ~AlsaDevice() override {
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
  }
  AlsaDevice(const AlsaDevice&) = delete;
  AlsaDevice& operator=(const AlsaDevice&) = delete;

  bool open() override {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&ignoreAlsaError); });
    if (snd_pcm_open(&pcm_, name_.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
      pcm_ = nullptr;
      return false;
    }
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, kLatencyMicroseconds) <
            0 ||
        snd_pcm_get_params(pcm_, &buffer, &period) < 0 || period == 0) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      return false;
    }
    period_ = period;
    return true;
  }

  unsigned rate() const override { return kRate; }
  std::size_t periodFrames() const override { return period_; }

  bool write(std::span<const std::int16_t> frames) override {
    int failures = 0;
    while (!frames.empty()) {
      // Stopped by a drain or a drop: ready the stream again. Writing
      // starts it once its buffer is full or the drain comes.
      if (snd_pcm_state(pcm_) == SND_PCM_STATE_SETUP && snd_pcm_prepare(pcm_) < 0) return false;
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, frames.data(), frames.size());
      if (n < 0) {
        // An underrun or a suspend: recover and write the rest.
        if (++failures > kMaxRecoveries || snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return false;
        continue;
      }
      failures = 0;
      frames = frames.subspan(static_cast<std::size_t>(n));
    }
    return true;
  }

  void drain() override { snd_pcm_drain(pcm_); }
  void drop() override { snd_pcm_drop(pcm_); }

private:
  std::string name_;
  snd_pcm_t* pcm_ = nullptr;
  std::size_t period_ = 0;
};

}  // namespace

std::unique_ptr<PcmDevice> makeAlsaDevice(std::string name) { return std::make_unique<AlsaDevice>(std::move(name)); }

PcmToneOutput::PcmToneOutput(std::string deviceName) : PcmToneOutput(makeAlsaDevice(std::move(deviceName))) {}

}  // namespace sound

#endif
