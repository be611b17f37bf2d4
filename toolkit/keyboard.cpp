// The keyboard buffer.
#include "toolkit/keyboard.h"

#include <cassert>

namespace velmora {

void KeyQueue::Push(KeyStroke key) {
  if (keys_.size() < kCapacity) {
    keys_.push_back(key);
  }
}

void KeyQueue::PushBreak() {
  Push(kCtrlBreak);
  breakRaised = true;
}

KeyStroke KeyQueue::Pop() {
  assert(!keys_.empty());
  const KeyStroke key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace velmora
