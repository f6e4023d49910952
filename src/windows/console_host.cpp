#include "windows/console_host.hpp"

#include <array>

#include "streams/output_windows.hpp"
#include "windows/key_records.hpp"

namespace windows {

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

}  // namespace windows
