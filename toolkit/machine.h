// The one seam between the core and the world: what a display, a clock and a keyboard must
// provide. The terminal backend serves it with a real terminal and the real clock, the headless
// backend with a virtual clock and scripted keys.
#pragma once

#include <cstdint>
#include <limits>

#include "toolkit/keyboard.h"
#include "toolkit/palette.h"
#include "toolkit/screen.h"

namespace velmora {

// Time on the backend's clock, in microseconds.
using Micros = std::int64_t;
constexpr Micros kForever = std::numeric_limits<Micros>::max();

class Machine {
 public:
  virtual ~Machine() = default;

  // Shows the current state; the backend works out what changed since the last frame.
  virtual void Present(const Screen& screen, const Dac& dac, CursorShape cursor) = 0;

  // Waits until input arrives or the clock reaches the deadline, whichever is first, and
  // appends every decoded keystroke to the queue. A deadline at or before Now() only polls.
  // May end the program by throwing ProgramExit (a signal from outside, for example).
  virtual void Pump(KeyQueue& keys, Micros deadline) = 0;

  virtual Micros Now() = 0;

  // The PC speaker's short beep for character 7.
  virtual void Beep() {}
};

}  // namespace velmora
