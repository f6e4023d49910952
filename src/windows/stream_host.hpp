// The keyboard and the clock on Windows in scripted mode: bytes from a pipe
// or a file on standard input, read by a thread of their own, and the same
// one wait as the console host's.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "keys/timed_decoder.hpp"
#include "platform/platform.hpp"
#include "windows/clock.hpp"
#include "windows/control_events.hpp"

namespace windows {

// Keys from standard input when it is a pipe or a file (scripted mode),
// decoded as the Linux tool decodes bytes from a pipe: UTF-8 to code page
// 437, Enter as CR, ESC always Esc. A reading thread hands the bytes over,
// so that the wait is the same one; it reads one byte each time the
// console asks for a key and none is at hand, so that what the console
// never asks for stays in the input for whoever reads it next.
class StreamHost final : public console::Host {
public:
  StreamHost(HANDLE input, ControlEvents& control);
  ~StreamHost() override;
  StreamHost(const StreamHost&) = delete;
  StreamHost& operator=(const StreamHost&) = delete;

  console::TickUnits now() override { return clock_.now(); }
  void wait(std::optional<console::TickUnits> deadline, console::KeyRead keys, console::InputSink& sink) override;
  void discardInput() override;
  void keyTakenAlone() override { keys_.decoder().lineEndBelongsToLastKey(); }
  // The errno of a failed read of the input (a handle not open: EBADF),
  // which ended it; 0 when none did.
  int readError() const;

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
  // Bytes cut off by the end of what came wait for their rest as a
  // terminal's do (keys/timed_decoder.hpp).
  keys::TimedDecoder keys_;
};

}  // namespace windows
