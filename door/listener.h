// The door's listening socket: the one systemd hands over (socket activation, LISTEN_FDS), or
// one of our own that other doors may bind beside on the same port (SO_REUSEPORT), so a new
// door can start while the old one drains.
#pragma once

#include <string>

#include "door/door_options.h"

namespace velmora::door {

struct ListeningSocket {
  int fd = -1;  // non-blocking, close-on-exec; -1 with `error` set when there is none
  bool fromSystemd = false;
  std::string address;  // as bound, "HOST:PORT" ("[IPV6]:PORT")
  std::string error;
};

// The socket systemd passed when LISTEN_PID names this process (the variables are then
// removed, so nothing started later sees them), else our own on --listen.
ListeningSocket OpenListener(const DoorOptions& options);

}  // namespace velmora::door
