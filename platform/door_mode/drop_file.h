// The drop file a bulletin board writes for a door: DOOR32.SYS or DOOR.SYS, told apart by
// their shape, reduced to what the programs use. Pure: the file's text in, the settings or a
// reason out.
//
//   DOOR32.SYS  11 lines:  1 comm type (0 local, 1 serial, 2 telnet)   2 comm or socket handle
//               3 baud rate   4 board name and version   5 user record   6 real name
//               7 handle   8 security level   9 minutes left   10 emulation (0 ASCII, 1 ANSI,
//               2 Avatar, 3 RIP, 4 max graphics)   11 node
//   DOOR.SYS    52 lines (shorter ones of 20 and more exist): 1 the port, "COM0:" for a local
//               caller ("COMn:" a serial one)  ...  18 seconds left   19 minutes left
//               20 graphics: "GR" ANSI, "NG" none, "RIP"  ...
//
// On Linux a DOOR.SYS door talks on standard input and output whatever its port line says:
// the board does the telnet or owns the serial line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

enum class DoorLine {
  kStandard,  // standard input and output: a pty, or pipes with the board doing the telnet
  kTelnet,    // an inherited socket, on which we talk telnet
};

struct DropFile {
  DoorLine line = DoorLine::kStandard;
  int socket = -1;  // kTelnet: the inherited descriptor
  std::int64_t secondsLeft = 0;
  bool ansi = false;  // the caller's terminal draws ANSI
  bool operator==(const DropFile&) const = default;
};

struct DropFileFault {
  std::string reason;  // for the line on standard error
};

// Larger files are refused unread.
inline constexpr std::size_t kMaxDropFileBytes = 16 * 1024;

std::variant<DropFile, DropFileFault> ReadDropFile(std::string_view text);

}  // namespace velmora
