// velmora-door's listening side: the host key, the listening socket (our own with a deep
// queue, or systemd's), the PROXY headers of a balancer, the limits on who may connect, a
// process per connection, the drain on SIGUSR1 and the orderly stop on SIGTERM.
#pragma once

#include "door/door_options.h"

namespace velmora::door {

// Runs until SIGTERM or SIGINT, or a drain has ended; the process's exit code.
int RunDoorServer(const DoorOptions& options);

}  // namespace velmora::door
