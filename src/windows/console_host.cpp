#include "windows/console_host.hpp"

#include <array>
#include <mutex>
#include <string>
#include <thread>

#include "streams/output_windows.hpp"
#include "windows/key_records.hpp"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace windows {

// ---------------------------------------------------------------- clock

Clock::Clock() {
  LARGE_INTEGER value{};
  QueryPerformanceFrequency(&value);
  frequency_ = value.QuadPart > 0 ? value.QuadPart : 1;
  QueryPerformanceCounter(&value);
  start_ = value.QuadPart;
}

console::TickUnits Clock::now() const {
  LARGE_INTEGER value{};
  QueryPerformanceCounter(&value);
  const std::int64_t elapsed = value.QuadPart - start_;
  // Timer counts in whole seconds and in the rest, so that the product
  // cannot overflow; 1/32 tick is 2048 timer counts.
  const std::int64_t counts =
      elapsed / frequency_ * console::kTimerRateHz + elapsed % frequency_ * console::kTimerRateHz / frequency_;
  return counts / (console::kTimerCountsPerTick / console::kUnitsPerTick);
}

// ---------------------------------------------------------------- control events

namespace {
std::atomic<ControlEvents*> gControl{nullptr};
}  // namespace

ControlEvents::ControlEvents(console::BreakMark& breakMark)
    : breakMark_(breakMark),
      event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      released_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  gControl.store(this);
  SetConsoleCtrlHandler(&ControlEvents::handler, TRUE);
}

ControlEvents::~ControlEvents() {
  released();
  SetConsoleCtrlHandler(&ControlEvents::handler, FALSE);
  gControl.store(nullptr);
  // A handler still running holds on to the events: they are left to the
  // end of the process.
}

void ControlEvents::released() { SetEvent(released_); }

BOOL WINAPI ControlEvents::handler(DWORD type) {
  ControlEvents* control = gControl.load();
  return control != nullptr ? control->handle(type) : FALSE;
}

BOOL ControlEvents::handle(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      breakMark_.set();
      breakCame_.store(true);
      SetEvent(event_);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      endRequested_.store(true);
      SetEvent(event_);
      // This thread is Windows' own; the process ends when it returns.
      WaitForSingleObject(released_, kCloseWait);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------- timer

DeadlineTimer::DeadlineTimer()
    : timer_(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS)) {
  // Before Windows 10 (1803) there is only the ordinary timer.
  if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
}

DeadlineTimer::~DeadlineTimer() {
  if (timer_ != nullptr) CloseHandle(timer_);
}

void DeadlineTimer::armIn(console::TickUnits units) {
  // Relative due times are negative, in 100 ns steps.
  const double hundredNs = console::unitsToSeconds(units) * 1e7;
  LARGE_INTEGER due{};
  due.QuadPart = -std::max<LONGLONG>(1, static_cast<LONGLONG>(hundredNs));
  SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
}

// ---------------------------------------------------------------- console host

namespace {

// Waits for the first of `handles`, or for the deadline with the timer.
void waitFor(std::array<HANDLE, 3>& handles, DWORD count, DeadlineTimer& timer, const Clock& clock,
             std::optional<console::TickUnits> deadline) {
  if (deadline) {
    const console::TickUnits left = *deadline - clock.now();
    if (left <= 0) return;
    timer.armIn(left);
    handles[count++] = timer.handle();
  }
  if (count == 0) return;
  WaitForMultipleObjects(count, handles.data(), FALSE, INFINITE);
}

bool takeControl(ControlEvents& control, console::InputSink& sink) {
  bool any = false;
  if (control.takeBreak()) {
    sink.breakPressed();
    any = true;
  }
  if (control.endRequested()) {
    sink.endRequested();
    any = true;
  }
  return any;
}

}  // namespace

ConsoleHost::ConsoleHost(HANDLE input, ControlEvents& control, std::function<void()> resized)
    : input_(input), control_(control), resized_(std::move(resized)) {
  if (GetConsoleMode(input_, &savedMode_) != 0) {
    modeSaved_ = true;
    // ENABLE_EXTENDED_FLAGS without ENABLE_QUICK_EDIT_MODE turns quick
    // edit off, so that a click cannot freeze the tool's output.
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  }
}

ConsoleHost::~ConsoleHost() { restore(); }

void ConsoleHost::restore() {
  if (!modeSaved_) return;
  SetConsoleMode(input_, savedMode_);
  modeSaved_ = false;
}

bool ConsoleHost::deliver(console::InputSink& sink, console::KeyRead keys) {
  bool any = takeControl(control_, sink);
  // Keys are taken from the input buffer only when the console asks for
  // one, and one record at a time: what is typed after the last key the
  // tool takes (the S that ends it) stays for the shell.
  if (keys == console::KeyRead::None) return any;
  for (;;) {
    DWORD waiting = 0;
    if (GetNumberOfConsoleInputEvents(input_, &waiting) == 0) {
      // The console is gone: no key will come again.
      if (!ended_) sink.inputEnded();
      ended_ = true;
      return true;
    }
    if (waiting == 0) return any;
    INPUT_RECORD record{};
    DWORD got = 0;
    if (ReadConsoleInputW(input_, &record, 1, &got) == 0 || got == 0) {
      if (!ended_) sink.inputEnded();
      ended_ = true;
      return true;
    }
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      if (resized_) resized_();
      continue;
    }
    if (record.EventType != KEY_EVENT) continue;
    const KeyEvent event = translateKey(record.Event.KeyEvent);
    const WORD repeat = std::max<WORD>(1, record.Event.KeyEvent.wRepeatCount);
    for (WORD n = 0; n < repeat; ++n) {
      if (event.kind == KeyEvent::Kind::Key) sink.keyTyped(event.key);
      if (event.kind == KeyEvent::Kind::Break) sink.breakPressed();
    }
    if (event.kind != KeyEvent::Kind::None) return true;
  }
}

void ConsoleHost::wait(std::optional<console::TickUnits> deadline, console::KeyRead keys, console::InputSink& sink) {
  if (deliver(sink, keys)) return;
  std::array<HANDLE, 3> handles{control_.event(), nullptr, nullptr};
  DWORD count = 1;
  if (!ended_ && keys == console::KeyRead::Next) handles[count++] = input_;
  if (ended_ && !deadline) return;
  waitFor(handles, count, timer_, clock_, deadline);
  deliver(sink, keys);
}

void ConsoleHost::discardInput() { FlushConsoleInputBuffer(input_); }

// ---------------------------------------------------------------- stream host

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
          if (ok == 0 && failure != ERROR_BROKEN_PIPE && failure != ERROR_HANDLE_EOF) error = errnoFor(failure);
        }
      }
      SetEvent(event);
      if (!more) return;
    }
  }
};

StreamHost::StreamHost(HANDLE input, ControlEvents& control)
    : control_(control), channel_(std::make_shared<Channel>(input)) {
  decoder_.setAltPrefix(false);
  decoder_.setEscapeSequences(false);
  decoder_.setControlStrings(false);
  // Text lines from a file or a pipe: a line feed ends a field as Enter does.
  decoder_.setTextLines(true);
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
  if (readKeys) channel_->ask();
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
