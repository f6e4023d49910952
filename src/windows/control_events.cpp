#include "windows/control_events.hpp"

namespace windows {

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

}  // namespace windows
