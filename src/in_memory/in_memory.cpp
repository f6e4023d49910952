/*
 * Scripted events wait in one time-ordered list, with an index parting the delivered from those to
 * come. Scheduling inserts only from that index on; a wait hands what is due to the sink and moves
 * the clock only when nothing was due.
 */
#include "in_memory/in_memory.hpp"

#include <algorithm>

namespace console {

void VirtualHost::deliverDue(InputSink& sink, bool& delivered) {
  while (next_ < events_.size() && events_[next_].at <= now_) {
    const Event& event = events_[next_++].event;
    if (const Key* key = std::get_if<Key>(&event)) {
      sink.keyTyped(*key);
    } else if (std::holds_alternative<BreakEvent>(event)) {
      sink.breakPressed();
    } else {
      sink.endRequested();
    }
    delivered = true;
  }
}

void VirtualHost::wait(std::optional<TickUnits> deadline, KeyRead keys, InputSink& sink) {
  sleeps_.push_back({now_, deadline, keys});
  bool delivered = false;
  deliverDue(sink, delivered);
  if (delivered) return;
  if (next_ < events_.size()) {
    const TickUnits eventAt = events_[next_].at;
    // The outer max keeps a past deadline from turning the clock back: at 10, with deadline 5 and
    // an event at 20, it stays 10 and nothing is delivered.
    now_ = deadline ? std::max(now_, std::min(*deadline, eventAt)) : eventAt;
    deliverDue(sink, delivered);
    return;
  }
  if (deadline) {
    now_ = std::max(now_, *deadline);
    return;
  }
  // Reported once; later waits without a deadline return with the clock unchanged.
  if (!ended_) {
    ended_ = true;
    sink.inputEnded();
  }
}

void VirtualHost::type(TextView keys, TickUnits at) {
  for (char c : keys) typeKey(Key{codeOf(c), 0}, at);
}

// Keeps the events in time order; events at the same time stay in the order
// they were scripted.
void VirtualHost::schedule(TickUnits at, Event event) {
  // Searching from next_ keeps an event timed in the past among the undelivered ones.
  const auto pos = std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(), at,
                                    [](TickUnits t, const Scheduled& e) { return t < e.at; });
  events_.insert(pos, Scheduled{at, event});
}

void VirtualHost::typeKey(Key key, TickUnits at) { schedule(at, key); }

void VirtualHost::pressBreak(TickUnits at) { schedule(at, BreakEvent{}); }

void VirtualHost::requestEnd(TickUnits at) { schedule(at, EndRequestEvent{}); }

Text rowText(const Screen& screen, int row) {
  Text text;
  for (int column = 1; column <= kColumns; ++column) text += charOf(screen.at(row, column).code);
  return text;
}

}  // namespace console
