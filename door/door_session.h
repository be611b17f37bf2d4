// The SSH front of a connection process: the handshake and the "none" login, the one session
// channel with its terminal, the form the monitor starts for it, the limits, and the log line
// at the end. Everything a client asks for beyond that is refused.
#pragma once

#include <libssh/server.h>

#include "door/connection_process.h"
#include "door/monitor_link.h"

namespace velmora::door {

// Serves the connection to its end and returns the process's exit code. SIGTERM to this
// process tells the client, ends the program as a hangup would, and returns.
int ServeSsh(ssh_bind bind, const FrontSettings& settings, const Connection& connection,
             MonitorLink& monitor);

}  // namespace velmora::door
