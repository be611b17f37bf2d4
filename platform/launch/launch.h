// A program's start: reads the command line, answers --help and --version at once, and runs
// the body on the terminal or in a window. main() stays a few lines.
#pragma once

#include <functional>

#include "platform/launch/command_line.h"
#include "toolkit/machine.h"
#include "toolkit/program_exit.h"

namespace velmora {

struct LaunchSettings {
  ProgramText text;
  // Ctrl-C (terminal and window) and SIGINT are Ctrl-Break; otherwise SIGINT ends the program.
  bool ctrlCIsBreak = false;
};

int Launch(const LaunchSettings& settings, int argc, char** argv,
           const std::function<ProgramExit(Machine&)>& body);

}  // namespace velmora
