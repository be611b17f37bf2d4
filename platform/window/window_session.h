// Runs a program's body in a window of its own: opens it at a whole-number scale of the VGA
// screen, and closes it on every way out (the program's end, a failed save, Ctrl-Break, the
// window closed, a signal from outside). The song is stopped by the program before it returns.
#pragma once

#include <functional>
#include <string>

#include "toolkit/machine.h"
#include "toolkit/program_exit.h"

namespace velmora {

struct WindowOptions {
  std::string title;
  int scale = 0;  // 0: the largest that fits the desktop's usable area
  bool aspect43 = false;
  // Ctrl-C and SIGINT are Ctrl-Break (orderform); otherwise SIGINT ends the program.
  bool ctrlCIsBreak = false;
  // DISPLAY or WAYLAND_DISPLAY names a display; without one no window is tried.
  bool displayNamed = true;
};

// Returns the program's exit code; 1 when no window can be opened or the VGA font is missing,
// with a message on stderr. A ProgramExit with a signal raises that signal again once the
// window is closed.
int RunInWindow(const WindowOptions& options, const std::function<ProgramExit(Machine&)>& body);

}  // namespace velmora
