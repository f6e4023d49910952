#include "windows/stream_host.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

namespace windows {

struct StreamHost::Channel {
  HANDLE input;
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::mutex mutex;
  std::string arrived;  // under mutex
  bool atEnd = false;   // under mutex

  explicit Channel(HANDLE in) : input(in) {}
  ~Channel() { CloseHandle(event); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  void read() {
    std::string buffer(4096, '\0');
    for (;;) {
      DWORD got = 0;
      const BOOL ok = ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
      {
        const std::lock_guard lock(mutex);
        if (ok == 0 || got == 0) {
          atEnd = true;
        } else {
          arrived.append(buffer.data(), got);
        }
      }
      SetEvent(event);
      if (ok == 0 || got == 0) return;
    }
  }
};

StreamHost::StreamHost(HANDLE input, ControlEvents& control)
    : control_(control), channel_(std::make_shared<Channel>(input)) {
  keys_.decoder().setScriptedInput();
  std::thread([channel = channel_] { channel->read(); }).detach();
}

StreamHost::~StreamHost() = default;

bool StreamHost::deliver(console::InputSink& sink, console::KeyRead keys) {
  bool any = takeControl(control_, sink);
  // Keys wait in the channel while the console asks for none (a pause).
  if (keys == console::KeyRead::None) return any;
  std::string bytes;
  bool atEnd = false;
  {
    const std::lock_guard lock(channel_->mutex);
    bytes.swap(channel_->arrived);
    atEnd = channel_->atEnd;
  }
  const keys::TimedDecoder::Clock::time_point now = keys::TimedDecoder::Clock::now();
  if (!bytes.empty() && keys_.feed(bytes, now, sink)) any = true;
  if (atEnd ? keys_.finish(sink) : keys_.expire(now, sink)) any = true;
  if (atEnd && !endDelivered_) {
    endDelivered_ = true;
    sink.inputEnded();
    any = true;
  }
  return any;
}

void StreamHost::wait(std::optional<console::TickUnits> deadline, console::KeyRead keys, console::InputSink& sink) {
  if (deliver(sink, keys)) return;
  if (const auto heldUntil = keys_.heldUntil()) {
    // The console's time when the held bytes are given up waiting for.
    const double seconds = std::chrono::duration<double>(*heldUntil - keys::TimedDecoder::Clock::now()).count();
    const console::TickUnits flushAt =
        clock_.now() + std::max<console::TickUnits>(1, std::llround(std::ceil(seconds / console::unitsToSeconds(1))));
    deadline = deadline ? std::min(*deadline, flushAt) : flushAt;
  }
  if (endDelivered_ && !deadline) return;
  std::array<HANDLE, 3> handles{control_.event(), channel_->event, nullptr};
  const bool readKeys = keys == console::KeyRead::Next && !endDelivered_;
  waitFor(handles, readKeys ? 2 : 1, timer_, clock_, deadline);
  deliver(sink, keys);
}

void StreamHost::discardInput() {
  {
    const std::lock_guard lock(channel_->mutex);
    channel_->arrived.clear();
  }
  keys_.discard();
}

}  // namespace windows
