// The console's tones: the rules that turn a tone's arguments into what
// sounds, and the queue with its player, which hands each tone to the
// speaker when its turn comes. The player keeps no clock of its own: it is
// told the time at every call.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "platform/platform.hpp"

namespace console {

inline constexpr std::size_t kToneQueueCapacity = 32;

// The frequency a tone really sounds at: the timer's rate divided by a whole
// divisor (200 Hz sounds as about 200.03 Hz).
double soundingFrequency(double hz);

// A tone's duration in units of 1/32 tick: rounded, halves to even, at
// least 1 (0.4 tick gives 13 units).
TickUnits toneUnits(double ticks);

class TonePlayer {
public:
  explicit TonePlayer(ToneOutput& speaker) : speaker_(speaker) {}

  // Catches up to `now`: when the sounding tone has ended, the next queued
  // one starts where it ended, so tones follow each other exactly however
  // late the player is called.
  void advance(TickUnits now);
  // Appends a tone (a sounding frequency and its units) and starts it at
  // `now` when nothing sounds. The caller waits while the queue is full.
  void queue(double hz, TickUnits units, TickUnits now);
  // Stops the sounding tone at `now`, if any; the next queued one starts.
  void silence(TickUnits now);
  // Forgets the sounding tone and every queued one, for an end that does
  // not wait for them.
  void abandon();

  bool full() const { return waiting_.size() >= kToneQueueCapacity; }
  std::size_t waiting() const { return waiting_.size(); }
  // When the sounding tone ends, while tones wait behind it: the moment the
  // player must be called again. Empty when no tone waits.
  std::optional<TickUnits> nextStart() const;
  // When the sounding tone ends (after advance()); empty when none sounds
  // and none waits.
  std::optional<TickUnits> soundingEnd() const { return soundingEnd_; }

private:
  struct Tone {
    double hz;
    TickUnits units;
  };

  ToneOutput& speaker_;
  std::optional<TickUnits> soundingEnd_;
  std::deque<Tone> waiting_;
};

}  // namespace console
