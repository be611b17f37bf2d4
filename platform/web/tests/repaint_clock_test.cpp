// web_repaint_clock_test (node, run by repaint_clock.mjs): the page's machine painting a screen
// whose only change by itself is blinking characters, first with the cursor hidden, then shown,
// for 64 frames each. The page's side is the test's stand-in, whose clock moves only when the
// machine waits; it records the frame of every picture painted.
#include "platform/pixels/built_in_vga_font.h"
#include "platform/web/web_machine.h"
#include "toolkit/console.h"

int main() {
  using namespace velmora;
  WebMachine machine(BuiltInVgaFont(), false);
  Screen screen;
  screen.At(1, 1) = {'A', MakeAttribute(15, 1, true)};
  const Dac dac = StandardDac();
  KeyQueue keys;
  const Micros opened = machine.Now();
  machine.Present(screen, dac, CursorShape{0x20, 0x00});
  machine.Pump(keys, opened + Console::FrameStart(64));
  machine.Present(screen, dac, kStandardCursor);
  machine.Pump(keys, opened + Console::FrameStart(128));
  return 0;
}
