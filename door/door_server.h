// velmora-door's listening side: the host key, our own listening socket with a deep queue,
// the limits on who may connect, a process per connection, and the orderly stop on SIGTERM.
#pragma once

#include "door/door_options.h"

namespace velmora::door {

// Runs until SIGTERM or SIGINT; the process's exit code.
int RunDoorServer(const DoorOptions& options);

}  // namespace velmora::door
