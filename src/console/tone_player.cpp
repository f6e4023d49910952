#include "console/tone_player.hpp"

#include <algorithm>
#include <cmath>

#include "console/number.hpp"

namespace console {

double soundingFrequency(double hz) {
  // A frequency above the timer's rate would need a divisor below 1; the
  // timer cannot divide by less than 1, so it sounds at its own rate.
  const double divisor = std::max(1.0, std::floor(kTimerHz / hz));
  return kTimerHz / divisor;
}

TickUnits toneUnits(double ticks) {
  const double units = roundHalfEven(ticks * static_cast<double>(kUnitsPerTick));
  return std::max<TickUnits>(1, static_cast<TickUnits>(units));
}

void TonePlayer::advance(TickUnits now) {
  for (;;) {
    if (soundingEnd_ && *soundingEnd_ > now) return;
    const TickUnits start = soundingEnd_.value_or(now);
    soundingEnd_.reset();
    if (waiting_.empty()) return;
    const Tone next = waiting_.front();
    waiting_.pop_front();
    soundingEnd_ = start + next.units;
    if (*soundingEnd_ > now) speaker_.play(next.hz, *soundingEnd_ - now);
  }
}

void TonePlayer::queue(double hz, TickUnits units, TickUnits now) {
  waiting_.push_back(Tone{hz, units});
  advance(now);
}

void TonePlayer::silence(TickUnits now) {
  advance(now);
  if (!soundingEnd_) return;
  soundingEnd_ = now;
  speaker_.silence();
  advance(now);
}

std::optional<TickUnits> TonePlayer::nextStart() const {
  if (waiting_.empty()) return std::nullopt;
  return soundingEnd_;
}

void TonePlayer::abandon() {
  waiting_.clear();
  soundingEnd_.reset();
}

}  // namespace console
