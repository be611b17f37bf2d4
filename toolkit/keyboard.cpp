// The keyboard buffer.
#include "toolkit/keyboard.h"

#include <algorithm>
#include <cassert>

namespace velmora {

void KeyQueue::Push(KeyStroke key) {
  Append(key, reader == KeyReader::kProgram ? kCapacity : kMaxRepeats);
}

void KeyQueue::PushPasted(KeyStroke key) { Append(key, kCapacity); }

void KeyQueue::Append(KeyStroke key, std::size_t maxRun) {
  const bool repeat = !keys_.empty() && keys_.back() == key;
  if (keys_.size() >= kCapacity || (repeat && tailRun_ >= maxRun)) {
    return;
  }
  tailRun_ = repeat ? tailRun_ + 1 : 1;
  keys_.push_back(key);
}

void KeyQueue::PushBreak() {
  Push(kCtrlBreak);
  breakRaised = true;
}

KeyStroke KeyQueue::Pop() {
  assert(!keys_.empty());
  const KeyStroke key = keys_.front();
  keys_.pop_front();
  // The run at the back shortens only when it reached the front.
  tailRun_ = std::min(tailRun_, keys_.size());
  return key;
}

}  // namespace velmora
