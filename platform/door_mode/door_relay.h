// A program run as a bulletin board's door. The board hands over the caller's connection (an
// inherited telnet socket, or standard input and output: a pty, or pipes with the board doing
// the telnet) and a time limit. The program runs unchanged on a pseudo-terminal of our own,
// with TERM naming an ANSI-BBS terminal, and this process relays between the two: telnet
// through the telnet link on a socket, bytes as they are otherwise. The connection's own
// terminal modes are touched only where it is a terminal (then made raw and put back).
//
// Before the time left runs out the program is hung up as a modem hangup would do it; once it
// has restored its screen a line says why. The connection is then the board's again: the
// socket stays open, nothing is shut down.
#pragma once

#include <functional>

#include "platform/door_mode/drop_file.h"

namespace velmora {

// Seconds before the board's limit at which the program is ended, so its last screen and our
// line reach the caller within the time the board gave.
inline constexpr int kDoorMarginSeconds = 3;

// `onTerminal` runs in a child process whose standard input, output and error are the pseudo-
// terminal, and returns its exit status. Returns ours: the program's, 0 after the time line.
int RunAsDoor(const DropFile& drop, const std::function<int()>& onTerminal);

}  // namespace velmora
