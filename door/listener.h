// The door's listening sockets: the ones systemd hands over (socket activation, LISTEN_FDS,
// LISTEN_FDNAMES telling telnet from SSH), or its own on --listen and --telnet, which other doors
// may bind beside on the same port (SO_REUSEPORT), so a new door can start while the old one
// drains.
#pragma once

#include <string>
#include <vector>

#include "door/door_options.h"
#include "door/monitor_link.h"

namespace velmora::door {

struct ListeningSocket {
  int fd = -1;  // non-blocking, close-on-exec
  Protocol protocol = Protocol::Ssh;
  std::string address;  // as bound, "HOST:PORT" ("[IPV6]:PORT")
};

struct Listeners {
  std::vector<ListeningSocket> sockets;  // none, with `error` set, when the door cannot listen
  bool fromSystemd = false;
  std::string error;
};

// The sockets systemd passed when LISTEN_PID names this process (the variables are then
// removed, so nothing started later sees them): one named "telnet" speaks telnet, every other
// one SSH. Else the door's own on --listen and --telnet.
Listeners OpenListeners(const DoorOptions& options);

}  // namespace velmora::door
