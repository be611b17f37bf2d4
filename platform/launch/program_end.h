// The last steps of every display's session, once the display has been given back: the console
// line (a failed save's runtime error) on standard output, and a signal from outside raised
// again with its default action, so the program ends the way the signal asked.
#pragma once

#include "toolkit/program_exit.h"

namespace velmora {

// Returns the exit status; does not return when the exit carries a signal.
int EndProgram(const ProgramExit& exit);

}  // namespace velmora
