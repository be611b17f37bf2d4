// How a program ends from deep inside: Ctrl-Break, a failed save, or a signal from outside.
// Thrown to the program's Run, which stops the song and returns the code; the line, if any,
// goes to the terminal after the screen has been released.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace velmora {

struct ProgramExit {
  int code = 0;
  std::string consoleLine;  // e.g. "Runtime error 5 at create VEL_ART.APP."; empty for none
  int signal = 0;           // a signal from outside to raise again once everything is restored
};

// A signal from outside: the exit status the shell reports for it (128 and its number), and
// the signal to raise again once the display is given back. The console line, if any, stays.
inline ProgramExit SignalExit(int signal, std::string consoleLine = {}) {
  return ProgramExit{128 + signal, std::move(consoleLine), signal};
}

// A failed file step: the error number is the exit code, and the console gets the report.
inline ProgramExit RuntimeError(int error, std::string_view place) {
  return ProgramExit{
      error, "Runtime error " + std::to_string(error) + " at " + std::string(place) + ".", 0};
}

}  // namespace velmora
