// Runs a program's body on the real terminal: checks that there is one, takes it over (raw
// mode, the 80x25 screen at the top-left, stderr out of the way), and gives it back exactly as
// it was on every way out, leaving the last screen visible with the prompt below it.
#pragma once

#include <functional>

#include "platform/terminal/terminal_traits.h"
#include "toolkit/machine.h"
#include "toolkit/program_exit.h"

namespace velmora {

struct TerminalOptions {
  // SIGINT from outside becomes Ctrl-Break (the program's own break handling ends it) instead
  // of ending the program like SIGTERM.
  bool sigintIsCtrlBreak = false;
  // An ANSI-BBS terminal whatever TERM and the locale say (kPlain, kCTerm), or as they say.
  AnsiBbs ansiBbs = AnsiBbs::kDetect;
};

// Returns the program's exit code, 1 when stdin or stdout is not a terminal. A ProgramExit with
// a signal raises that signal again, with its default action, once the terminal is restored.
int RunOnTerminal(const TerminalOptions& options, const std::function<ProgramExit(Machine&)>& body);

}  // namespace velmora
