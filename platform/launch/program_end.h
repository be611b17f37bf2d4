// The last steps of every display's session, once the display has been given back: the console
// line (a failed save's runtime error) on standard output, and a signal from outside raised
// again with its default action, so the program ends the way the signal asked. Nothing here
// waits long for an output nobody reads (a frozen SSH session): the program must still end.
#pragma once

#include <time.h>

#include <string_view>

#include "toolkit/program_exit.h"

namespace velmora {

// How long the last writes (the console line, a crash's terminal restore) may wait for room.
inline constexpr int kLastWriteWaitMs = 500;

// The monotonic clock's time the given milliseconds from now.
timespec MonotonicIn(int milliseconds);

// Writes what the descriptor takes before the deadline and drops the rest; it does not block
// meanwhile (its flags are put back after). Async-signal-safe, for crash handlers too.
void WriteBefore(int fd, std::string_view bytes, const timespec& deadline);

// Returns the exit status; does not return when the exit carries a signal.
int EndProgram(const ProgramExit& exit);

}  // namespace velmora
