#include "windows/stream_host.hpp"

#include <array>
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
  decoder_.setScriptedInput();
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
  if (!bytes.empty()) {
    decoder_.feed(bytes);
    heldSince_.reset();
  }
  auto drain = [&] {
    while (const std::optional<console::Key> key = decoder_.next()) {
      sink.keyTyped(*key);
      any = true;
    }
  };
  drain();
  if (decoder_.pending()) {
    if (!heldSince_) heldSince_ = clock_.now();
    if (atEnd || clock_.now() - *heldSince_ >= kSequenceWait) {
      decoder_.flush();
      drain();
      heldSince_.reset();
    }
  }
  if (atEnd && !decoder_.pending() && !endDelivered_) {
    endDelivered_ = true;
    sink.inputEnded();
    any = true;
  }
  return any;
}

void StreamHost::wait(std::optional<console::TickUnits> deadline, console::KeyRead keys, console::InputSink& sink) {
  if (deliver(sink, keys)) return;
  if (heldSince_) {
    const console::TickUnits flushAt = *heldSince_ + kSequenceWait;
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
  decoder_.flush();
  while (decoder_.next()) {
  }
  heldSince_.reset();
}

}  // namespace windows
