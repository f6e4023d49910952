#include "windows/stream_host.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

#include "streams/output_windows.hpp"

namespace windows {

struct StreamHost::Channel {
  HANDLE input;
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);    // a byte, the end or a failure came
  HANDLE request = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // the host wants one more byte
  std::mutex mutex;
  std::string arrived;  // under mutex
  bool atEnd = false;   // under mutex
  int error = 0;        // under mutex: the errno of a failed read
  bool asked = false;   // under mutex: a byte asked for and not yet come

  explicit Channel(HANDLE in) : input(in) {}
  ~Channel() {
    CloseHandle(event);
    CloseHandle(request);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Asks the reading thread for one more byte, unless one is on its way or
  // the input has ended.
  void ask() {
    {
      const std::lock_guard lock(mutex);
      if (asked || atEnd) return;
      asked = true;
    }
    SetEvent(request);
  }

  void read() {
    for (;;) {
      WaitForSingleObject(request, INFINITE);
      char byte = 0;
      DWORD got = 0;
      const BOOL ok = ReadFile(input, &byte, 1, &got, nullptr);
      const DWORD failure = ok != 0 ? 0 : GetLastError();
      const bool more = ok != 0 && got == 1;
      {
        const std::lock_guard lock(mutex);
        asked = false;
        if (more) {
          arrived.push_back(byte);
        } else {
          atEnd = true;
          // The writer of a pipe closing it is its end; any other failure
          // is a read error.
          if (ok == 0 && failure != ERROR_BROKEN_PIPE && failure != ERROR_HANDLE_EOF)
            error = streams::errnoFor(failure);
        }
      }
      SetEvent(event);
      if (!more) return;
    }
  }
};

StreamHost::StreamHost(HANDLE input, ControlEvents& control)
    : control_(control), channel_(std::make_shared<Channel>(input)) {
  keys_.decoder().setScriptedInput();
  std::thread([channel = channel_] { channel->read(); }).detach();
}

StreamHost::~StreamHost() = default;

int StreamHost::readError() const {
  const std::lock_guard lock(channel_->mutex);
  return channel_->error;
}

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
  if (readKeys) channel_->ask();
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
