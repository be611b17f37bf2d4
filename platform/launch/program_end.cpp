#include "platform/launch/program_end.h"

#include <signal.h>

#include <cstdio>

namespace velmora {
namespace {

void RaiseAgain(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
}

}  // namespace

int EndProgram(const ProgramExit& exit) {
  if (!exit.consoleLine.empty()) {
    std::fputs(exit.consoleLine.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
  if (exit.signal != 0) {
    RaiseAgain(exit.signal);
  }
  return exit.code;
}

}  // namespace velmora
