// The headless machine.
#include "platform/headless/headless_machine.h"

#include <algorithm>

namespace velmora {

// Runs a program on scripted time. KeysAt and BreakAt file arrivals under absolute microseconds,
// Pump moves the clock and hands over what is due, and Present stamps each frame with that clock.
void HeadlessMachine::KeysAt(Micros milliseconds, std::vector<KeyStroke> keys) {
  script_.emplace(start_ + milliseconds * 1000, Arrival{std::move(keys), false});
}

void HeadlessMachine::BreakAt(Micros milliseconds) {
  script_.emplace(start_ + milliseconds * 1000, Arrival{{}, true});
}

void HeadlessMachine::Present(const Screen& screen, const Dac& dac, CursorShape cursor) {
  ++presentCount;
  last = CapturedFrame{now_, screen, dac, cursor};
  if (captureFrames) {
    frames.push_back(last);
  }
}

void HeadlessMachine::Pump(KeyQueue& keys, Micros deadline) {
  // Deliver what has arrived by now; otherwise jump the clock to the next arrival or deadline.
  auto next = script_.begin();
  if (next == script_.end() || next->first > now_) {
    // With no deadline and no arrivals left, the wait could never end.
    if (deadline == kForever && next == script_.end()) {
      throw ScriptEnded(now_);
    }
    const Micros arrival = next == script_.end() ? kForever : next->first;
    // The max keeps the clock from running backwards when the deadline has already passed.
    now_ = std::max(now_, std::min(deadline, arrival));
  }
  while (!script_.empty() && script_.begin()->first <= now_) {
    const Arrival& arrival = script_.begin()->second;
    for (const KeyStroke key : arrival.keys) {
      keys.Push(key);
    }
    if (arrival.ctrlBreak) {
      keys.PushBreak();
    }
    // Erased last, since arrival refers into this entry.
    script_.erase(script_.begin());
  }
}

}  // namespace velmora
