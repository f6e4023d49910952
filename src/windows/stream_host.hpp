// The keyboard and the clock on Windows in scripted mode: bytes from a pipe
// or a file on standard input, read by a thread of their own, and the same
// one wait as the console host's.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "keys/key_decoder.hpp"
#include "platform/platform.hpp"
#include "windows/clock.hpp"
#include "windows/control_events.hpp"

namespace windows {

// Keys from standard input when it is a pipe or a file (scripted mode),
// decoded as the Linux tool decodes bytes from a pipe: UTF-8 to code page
// 437, Enter as CR, ESC always Esc. A reading thread hands the bytes over,
// so that the wait is the same one.
class StreamHost final : public console::Host {
public:
  StreamHost(HANDLE input, ControlEvents& control);
  ~StreamHost() override;
  StreamHost(const StreamHost&) = delete;
  StreamHost& operator=(const StreamHost&) = delete;

  console::TickUnits now() override { return clock_.now(); }
  void wait(std::optional<console::TickUnits> deadline, console::KeyRead keys, console::InputSink& sink) override;
  void discardInput() override;

  // An escape sequence cut off by the end of what came waits this long for
  // its rest.
  static constexpr console::TickUnits kSequenceWait = 15;  // about 25 ms

private:
  // What the reading thread and the host share. The thread may still be
  // blocked in a read when the tool ends: it is left behind, holding its
  // share.
  struct Channel;
  bool deliver(console::InputSink& sink, console::KeyRead keys);

  ControlEvents& control_;
  Clock clock_;
  DeadlineTimer timer_;
  std::shared_ptr<Channel> channel_;
  bool endDelivered_ = false;
  terminal::KeyDecoder decoder_;
  std::optional<console::TickUnits> heldSince_;
};

}  // namespace windows
