// Runs a program's body on the web page: the canvas, the keys and the clock as its Machine.
// When the body returns, the page is told how the program ended (exit status and the console
// line, if any); the last screen stays on the canvas.
#pragma once

#include <functional>

#include "toolkit/machine.h"
#include "toolkit/program_exit.h"

namespace velmora {

struct WebOptions {
  // Ctrl-C is Ctrl-Break, as on the terminal (orderform); otherwise it is an ordinary key.
  bool ctrlCIsBreak = false;
};

// Returns the program's exit code.
int RunInBrowser(const WebOptions& options, const std::function<ProgramExit(Machine&)>& body);

}  // namespace velmora
