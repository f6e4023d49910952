// The speaker on POSIX: a square wave through ALSA (PCM), the terminal
// bell, or nothing, as sound_rules.hpp chooses.
//
// Every output here is driven from one thread, the console's; the PCM
// output hands its work to a background thread of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "platform/platform.hpp"
#include "sound/sound_rules.hpp"

namespace sound {

// Whether the PCM output over ALSA was built in.
#ifdef CRC16CALC_HAVE_ALSA
inline constexpr bool kHaveAlsa = true;
#else
inline constexpr bool kHaveAlsa = false;
#endif

// ---------------------------------------------------------------- PCM

// A mono 16-bit sound device as the PCM output drives it. Only the PCM
// output's background thread calls it, from open() on.
class PcmDevice {
public:
  virtual ~PcmDevice() = default;
  // Opens the device; false when it cannot be used.
  virtual bool open() = 0;
  // The sample rate and the number of frames in one period; valid once
  // open() has succeeded.
  virtual unsigned rate() const = 0;
  virtual std::size_t periodFrames() const = 0;
  // Queues the frames for playing, starting the stream when it is stopped
  // and waiting while the device buffer is full; false when the device has
  // failed for good.
  virtual bool write(std::span<const std::int16_t> frames) = 0;
  // Waits until every queued frame has been played, then stops the stream.
  virtual void drain() = 0;
  // Stops the stream at once, discarding what is queued.
  virtual void drop() = 0;
};

#ifdef CRC16CALC_HAVE_ALSA
// The ALSA PCM device of that name ("default" reaches the desktop's sound
// server too), at 48000 Hz S16 mono with 7.5 ms periods and a 30 ms buffer.
// Construction does not touch ALSA; open() does. ALSA's own error messages
// are silenced so that they cannot scribble over the terminal screen.
std::unique_ptr<PcmDevice> makeAlsaDevice(std::string name = "default");
#endif

// A square wave at exactly the frequency asked, for exactly the duration
// asked, on a PcmDevice. Nothing of the device is touched until open() or
// the first play(): then a background thread opens it, writes one period at
// a time and looks for new requests between periods, so play() and
// silence() never wait for the device. Tones above 20000 Hz are inaudible
// and play as silence.
//
// After each tone the thread writes one period of silence and drains the
// device, so the stream is stopped between tones and plays exactly the
// tone's frames. A device that cannot be opened, or that fails later, makes
// failed() true; from then on tones are dropped and drain() returns at once.
class PcmToneOutput final : public console::ToneOutput {
public:
  enum class State { Unopened, Opening, Ready, Failed };

#ifdef CRC16CALC_HAVE_ALSA
  // The named ALSA device; see makeAlsaDevice.
  explicit PcmToneOutput(std::string deviceName = "default");
#endif
  explicit PcmToneOutput(std::unique_ptr<PcmDevice> device);
  // Stops any tone and closes the device. Waits at most kStopWait for the
  // background thread; a thread stuck in the device is left behind.
  ~PcmToneOutput() override;

  PcmToneOutput(const PcmToneOutput&) = delete;
  PcmToneOutput& operator=(const PcmToneOutput&) = delete;

  // Starts opening the device in the background, once.
  void open();
  // Waits at most `most` for the device to be open or to have failed;
  // the state then.
  State awaitOpened(std::chrono::milliseconds most);

  // Starts the tone (opening the device first), cutting the rest of one that has not all been handed to
  // the device yet (what the device already buffers, at most its buffer,
  // still plays). A tone that had to wait longer than kMaxLateness for the
  // device (while it opens, say) is shortened by the wait, so that it never
  // sounds long after its time.
  void play(double hz, console::TickUnits duration) override;
  // Stops the tone at once, discarding what the device buffers.
  void silence() override;
  // Returns once every tone handed over has been played out, or when the
  // device has failed, or at the latest kDrainGrace after the last tone's
  // end, so that a stuck device cannot hold up the end of the tool.
  void drain() override;

  State state() const;
  bool failed() const { return state() == State::Failed; }

  static constexpr std::chrono::milliseconds kMaxLateness{100};
  static constexpr std::chrono::milliseconds kDrainGrace{1000};
  static constexpr std::chrono::milliseconds kStopWait{500};
  // Peak sample value of the square wave: a quarter of full scale.
  static constexpr std::int16_t kAmplitude = sound::kAmplitude;

private:
  struct Channel;  // what the caller and the background thread share
  static void run(std::shared_ptr<Channel> channel);

  std::shared_ptr<Channel> channel_;
  std::thread thread_;
  std::chrono::steady_clock::time_point lastToneEnd_{};
};

// ---------------------------------------------------------------- bell

// Each tone rings the terminal bell once, but at most once per kMinInterval:
// a burst of tones rings once, not once per tone. Tones are not timed, so
// silence() and drain() do nothing.
class BellToneOutput final : public console::ToneOutput {
public:
  using Clock = std::chrono::steady_clock;

  explicit BellToneOutput(std::function<void()> ring, std::function<Clock::time_point()> now = &Clock::now);

  void play(double hz, console::TickUnits duration) override;
  void silence() override {}

  static constexpr std::chrono::milliseconds kMinInterval{100};

private:
  std::function<void()> ring_;
  std::function<Clock::time_point()> now_;
  std::optional<Clock::time_point> lastRing_;
};

// ---------------------------------------------------------------- fallback

// The PCM output while it works; once it has failed (its device would not
// open, or broke), every later tone goes to the fallback instead. The device
// is opened at the first tone, which waits at most kFirstOpenWait to learn
// whether it opens, so that a machine without one rings the bell for it. A
// tone handed to the PCM before its failure was known is lost.
class FallbackToneOutput final : public console::ToneOutput {
public:
  FallbackToneOutput(std::unique_ptr<PcmToneOutput> pcm, std::unique_ptr<console::ToneOutput> fallback);

  void play(double hz, console::TickUnits duration) override;
  void silence() override;
  void drain() override;

  static constexpr std::chrono::milliseconds kFirstOpenWait{30};

private:
  std::unique_ptr<PcmToneOutput> pcm_;
  std::unique_ptr<console::ToneOutput> fallback_;
};

// ---------------------------------------------------------------- output

// The output for a choice: for Pcm, the PCM output on ALSA's default device
// falling back to the bell; for Bell, the bell rung by ringBell; for Off,
// silence.
std::unique_ptr<console::ToneOutput> makeToneOutput(SoundChoice choice, std::function<void()> ringBell);

}  // namespace sound
