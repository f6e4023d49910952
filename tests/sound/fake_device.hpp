// A sound device in memory for the PCM output: it records what it is asked
// to do and can be made to fail, or to hold the player inside a write until
// the test lets it go.
#pragma once

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/tone_outputs_posix.hpp"

namespace sound::test {

struct DeviceEvent {
  enum class Kind { Write, Drain, Drop };
  Kind kind;
  std::vector<std::int16_t> frames;  // for Write
};

// What the test and the player thread share.
struct DeviceLog {
  std::mutex mutex;
  std::condition_variable changed;
  // Set by the test:
  bool opens = true;
  bool openGate = true;   // open() waits while false
  bool writeGate = true;  // each write, once recorded, waits while false
  bool writesFail = false;
  // Recorded by the device:
  std::vector<DeviceEvent> events;
  int opened = 0;       // calls of open()
  sigset_t openMask{};  // the signals blocked in the thread that opened it
  bool closed = false;

  void set(bool DeviceLog::*flag, bool value) {
    {
      const std::lock_guard lock(mutex);
      this->*flag = value;
    }
    changed.notify_all();
  }
  std::vector<DeviceEvent> snapshot() {
    const std::lock_guard lock(mutex);
    return events;
  }
  // Waits, at most a few seconds, until the condition holds; returns it.
  bool await(const std::function<bool(const DeviceLog&)>& condition) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return condition(*this); });
  }
};

class FakeDevice final : public PcmDevice {
public:
  static constexpr unsigned kRate = 48000;
  static constexpr std::size_t kPeriod = 480;

  explicit FakeDevice(std::shared_ptr<DeviceLog> log) : log_(std::move(log)) {}
  ~FakeDevice() override { log_->set(&DeviceLog::closed, true); }

  bool open() override {
    std::unique_lock lock(log_->mutex);
    ++log_->opened;
    pthread_sigmask(SIG_BLOCK, nullptr, &log_->openMask);
    log_->changed.wait(lock, [&] { return log_->openGate; });
    return log_->opens;
  }
  unsigned rate() const override { return kRate; }
  std::size_t periodFrames() const override { return kPeriod; }
  bool write(std::span<const std::int16_t> frames) override {
    std::unique_lock lock(log_->mutex);
    log_->events.push_back({DeviceEvent::Kind::Write, {frames.begin(), frames.end()}});
    log_->changed.notify_all();
    log_->changed.wait(lock, [&] { return log_->writeGate; });
    return !log_->writesFail;
  }
  void drain() override { record(DeviceEvent::Kind::Drain); }
  void drop() override { record(DeviceEvent::Kind::Drop); }

private:
  void record(DeviceEvent::Kind kind) {
    {
      const std::lock_guard lock(log_->mutex);
      log_->events.push_back({kind, {}});
    }
    log_->changed.notify_all();
  }

  std::shared_ptr<DeviceLog> log_;
};

// Opens the output's device and waits, at most a few seconds, until it has
// opened it or failed to.
inline PcmToneOutput::State settledState(PcmToneOutput& output) {
  output.open();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (output.state() == PcmToneOutput::State::Opening && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return output.state();
}

}  // namespace sound::test
