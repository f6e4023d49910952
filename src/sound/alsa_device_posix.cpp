#ifdef CRC16CALC_HAVE_ALSA

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <utility>

#include "sound/tone_outputs_posix.hpp"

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

// The library's functions that the device calls. The library is loaded when
// the first device opens, on the sound thread: a run that sounds no tone
// never loads it, and start-up does not wait for its thousands of
// relocations. Without it the device does not open, as without a card.
struct AlsaLibrary {
  decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
  decltype(&snd_pcm_set_params) setParams = nullptr;
  decltype(&snd_pcm_get_params) getParams = nullptr;
  decltype(&snd_pcm_state) state = nullptr;
  decltype(&snd_pcm_prepare) prepare = nullptr;
  decltype(&snd_pcm_writei) writei = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_drain) drain = nullptr;
  decltype(&snd_pcm_drop) drop = nullptr;
};

template <typename Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// nullptr when the library or one of its functions cannot be had. It is
// never unloaded.
const AlsaLibrary* loadAlsa() {
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static AlsaLibrary alsa;
  const bool complete =
      bind(library, "snd_lib_error_set_handler", alsa.setErrorHandler) && bind(library, "snd_pcm_open", alsa.open) &&
      bind(library, "snd_pcm_close", alsa.close) && bind(library, "snd_pcm_set_params", alsa.setParams) &&
      bind(library, "snd_pcm_get_params", alsa.getParams) && bind(library, "snd_pcm_state", alsa.state) &&
      bind(library, "snd_pcm_prepare", alsa.prepare) && bind(library, "snd_pcm_writei", alsa.writei) &&
      bind(library, "snd_pcm_recover", alsa.recover) && bind(library, "snd_pcm_drain", alsa.drain) &&
      bind(library, "snd_pcm_drop", alsa.drop);
  if (!complete) return nullptr;
  alsa.setErrorHandler(&ignoreAlsaError);
  return &alsa;
}

const AlsaLibrary* alsaLibrary() {
  static const AlsaLibrary* const library = loadAlsa();
  return library;
}

class AlsaDevice final : public PcmDevice {
public:
  explicit AlsaDevice(std::string name) : name_(std::move(name)) {}
  ~AlsaDevice() override {
    if (pcm_ != nullptr) alsa_->close(pcm_);
  }
  AlsaDevice(const AlsaDevice&) = delete;
  AlsaDevice& operator=(const AlsaDevice&) = delete;

  bool open() override {
    alsa_ = alsaLibrary();
    if (alsa_ == nullptr) return false;
    if (alsa_->open(&pcm_, name_.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
      pcm_ = nullptr;
      return false;
    }
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (alsa_->setParams(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, kLatencyMicroseconds) <
            0 ||
        alsa_->getParams(pcm_, &buffer, &period) < 0 || period == 0) {
      alsa_->close(pcm_);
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
      if (alsa_->state(pcm_) == SND_PCM_STATE_SETUP && alsa_->prepare(pcm_) < 0) return false;
      const snd_pcm_sframes_t n = alsa_->writei(pcm_, frames.data(), frames.size());
      if (n < 0) {
        // An underrun or a suspend: recover and write the rest.
        if (++failures > kMaxRecoveries || alsa_->recover(pcm_, static_cast<int>(n), 1) < 0) return false;
        continue;
      }
      failures = 0;
      frames = frames.subspan(static_cast<std::size_t>(n));
    }
    return true;
  }

  void drain() override { alsa_->drain(pcm_); }
  void drop() override { alsa_->drop(pcm_); }

private:
  std::string name_;
  const AlsaLibrary* alsa_ = nullptr;
  snd_pcm_t* pcm_ = nullptr;
  std::size_t period_ = 0;
};

}  // namespace

std::unique_ptr<PcmDevice> makeAlsaDevice(std::string name) { return std::make_unique<AlsaDevice>(std::move(name)); }

PcmToneOutput::PcmToneOutput(std::string deviceName) : PcmToneOutput(makeAlsaDevice(std::move(deviceName))) {}

}  // namespace sound

#endif
