#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "sound/tone_outputs_posix.hpp"

namespace sound {

namespace {

using Clock = std::chrono::steady_clock;
using State = PcmToneOutput::State;

struct Request {
  double hz;
  console::TickUnits units;
  Clock::time_point handedAt;
};

// The square wave of squareSample() for a given number of frames, taken a
// period at a time. The default one has none.
class SquareWave {
public:
  SquareWave() = default;
  SquareWave(double hz, unsigned rate, std::int64_t frames)
      : hz_(hz), rate_(rate), left_(std::max<std::int64_t>(frames, 0)) {}

  bool done() const { return left_ == 0; }

  // Writes the next frames into out, as many as fit and are left; returns
  // how many.
  std::size_t fill(std::span<std::int16_t> out) {
    const auto n = static_cast<std::size_t>(std::min(left_, static_cast<std::int64_t>(out.size())));
    for (std::size_t i = 0; i < n; ++i, ++index_) out[i] = squareSample(index_, hz_, rate_);
    left_ -= static_cast<std::int64_t>(n);
    return n;
  }

private:
  double hz_ = 0.0;
  unsigned rate_ = 1;
  std::int64_t left_ = 0;
  std::int64_t index_ = 0;
};

// The wave for a request taken up now: the whole tone, unless the request
// waited so long that it would sound well after its time.
SquareWave waveFor(const Request& request, unsigned rate) {
  std::int64_t frames = toneFrames(request.units, rate);
  const auto lateness = Clock::now() - request.handedAt;
  if (lateness > PcmToneOutput::kMaxLateness) {
    const double lateSeconds = std::chrono::duration<double>(lateness).count();
    frames -= std::llround(lateSeconds * static_cast<double>(rate));
  }
  return SquareWave(request.hz, rate, frames);
}

}  // namespace

struct PcmToneOutput::Channel {
  explicit Channel(std::unique_ptr<PcmDevice> d) : device(std::move(d)) {}

  std::mutex mutex;
  std::condition_variable wake;     // the thread waits here for requests
  std::condition_variable settled;  // callers wait here for the thread
  // Guarded by mutex:
  std::optional<Request> pending;  // the latest tone not yet taken up
  bool silenceRequested = false;
  bool stopRequested = false;
  bool busy = false;      // a tone handed over has not been played out yet
  bool finished = false;  // the thread has closed the device and is ending
  // Written under mutex, read without it.
  std::atomic<State> state{State::Unopened};
  // Used by the background thread only.
  std::unique_ptr<PcmDevice> device;
};

PcmToneOutput::PcmToneOutput(std::unique_ptr<PcmDevice> device)
    : channel_(std::make_shared<Channel>(std::move(device))) {}

void PcmToneOutput::open() {
  if (channel_->state != State::Unopened) return;
  {
    const std::lock_guard lock(channel_->mutex);
    channel_->state = State::Opening;
  }
  // The thread, and any the sound library starts from it, blocks every
  // signal but the faults a thread raises itself (run()): the signals the
  // tool waits for reach its wait only, and one that ends the process puts
  // the terminal back from the tool's own thread, never beside its drawing.
  try {
    thread_ = std::thread(&PcmToneOutput::run, channel_);
  } catch (const std::system_error&) {
    const std::lock_guard lock(channel_->mutex);
    channel_->state = State::Failed;
  }
}

PcmToneOutput::State PcmToneOutput::awaitOpened(std::chrono::milliseconds most) {
  Channel& c = *channel_;
  std::unique_lock lock(c.mutex);
  c.settled.wait_for(lock, most, [&] { return c.state != State::Opening; });
  return c.state;
}

PcmToneOutput::~PcmToneOutput() {
  Channel& c = *channel_;
  std::unique_lock lock(c.mutex);
  c.stopRequested = true;
  c.wake.notify_all();
  if (!thread_.joinable()) return;
  const bool ended = c.settled.wait_for(lock, kStopWait, [&] { return c.finished; });
  lock.unlock();
  // A thread stuck in the device keeps the channel alive through its own
  // reference and is left to the end of the process.
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

PcmToneOutput::State PcmToneOutput::state() const { return channel_->state.load(); }

void PcmToneOutput::play(double hz, console::TickUnits duration) {
  open();
  if (failed()) return;
  const Clock::time_point now = Clock::now();
  lastToneEnd_ = std::max(lastToneEnd_, now + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(console::unitsToSeconds(duration))));
  Channel& c = *channel_;
  {
    const std::lock_guard lock(c.mutex);
    c.pending = Request{hz, duration, now};
    c.busy = true;
  }
  c.wake.notify_one();
}

void PcmToneOutput::silence() {
  if (failed() || state() == State::Unopened) return;
  Channel& c = *channel_;
  {
    const std::lock_guard lock(c.mutex);
    c.pending.reset();
    c.silenceRequested = true;
  }
  c.wake.notify_one();
}

void PcmToneOutput::drain() {
  Channel& c = *channel_;
  std::unique_lock lock(c.mutex);
  const Clock::time_point deadline = std::max(Clock::now(), lastToneEnd_) + kDrainGrace;
  c.settled.wait_until(lock, deadline, [&] { return !c.busy || c.state == State::Failed; });
}

// The background thread: opens the device, then turns requests into frames.
// The device is called only here and never with the mutex held, so callers
// never wait for it.
// The copy of the pointer is the thread's own share of the channel, which
// keeps it alive even when the output is destroyed first.
void PcmToneOutput::run(std::shared_ptr<Channel> channel) {  // NOLINT(performance-unnecessary-value-param)
  sigset_t blocked;
  sigfillset(&blocked);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&blocked, fault);
  pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
  Channel& c = *channel;
  PcmDevice& device = *c.device;
  bool working = device.open() && device.rate() > 0 && device.periodFrames() > 0;
  if (working) {
    const std::lock_guard lock(c.mutex);
    c.state = State::Ready;
    c.settled.notify_all();
  }

  const unsigned rate = working ? device.rate() : 0;
  const std::size_t period = working ? device.periodFrames() : 0;
  std::vector<std::int16_t> frames(period);
  SquareWave tone;
  std::size_t tailLeft = 0;  // silence still to write after the last tone
  bool queued = false;       // frames written since the stream last stopped
  while (working) {
    bool drop = false;
    {
      std::unique_lock lock(c.mutex);
      if (tone.done() && tailLeft == 0 && !queued) {
        if (!c.pending && !c.silenceRequested) {
          c.busy = false;
          c.settled.notify_all();
        }
        c.wake.wait(lock, [&] { return c.pending || c.silenceRequested || c.stopRequested; });
      }
      if (c.stopRequested) break;
      // A silence() always comes before a pending play(): silence() clears
      // what is pending, and a later play() sets it again.
      if (c.silenceRequested) {
        c.silenceRequested = false;
        drop = queued;
        tone = SquareWave();
        tailLeft = 0;
      }
      if (c.pending) {
        tone = waveFor(*c.pending, rate);
        c.pending.reset();
        // A tone with no frames left still ends the one it replaces.
        tailLeft = tone.done() && queued && !drop ? period : 0;
      }
    }
    if (drop) {
      device.drop();
      queued = false;
    }
    if (!tone.done()) {
      working = device.write(std::span(frames.data(), tone.fill(frames)));
      queued = true;
      if (tone.done()) {
        // A period of silence before the drain: a device that plays on past
        // the last frame until its next period boundary then plays silence.
        tailLeft = period;
      }
    } else if (tailLeft > 0) {
      std::fill(frames.begin(), frames.end(), std::int16_t{0});
      const std::size_t n = std::min(tailLeft, period);
      working = device.write(std::span(frames.data(), n));
      tailLeft -= n;
    } else if (queued) {
      device.drain();
      queued = false;
    }
  }

  if (!working) {
    const std::lock_guard lock(c.mutex);
    c.state = State::Failed;
    c.busy = false;
    c.settled.notify_all();
  }
  c.device.reset();
  const std::lock_guard lock(c.mutex);
  c.busy = false;
  c.finished = true;
  c.settled.notify_all();
}

}  // namespace sound
