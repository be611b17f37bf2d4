// A console on the headless machine that keeps every frame, its screen cleared in light grey on
// black: the stage for tests of what writes and effects leave on the screen.
#pragma once

#include "platform/headless/headless_machine.h"
#include "toolkit/console.h"
#include "toolkit/palette.h"

namespace velmora {

struct ConsoleRig {
  explicit ConsoleRig(CursorValues cursorValues) : console(machine, cursorValues) {
    machine.captureFrames = true;
    console.SetTextColor(7);
    console.SetTextBackground(0);
    console.ClearScreen();
  }
  const Screen& screen() const { return console.screen(); }
  HeadlessMachine machine;
  Console console;
};

}  // namespace velmora
