// The telnet front of a connection process: the options a BBS terminal expects, the one-line
// prompt that picks the form (telnet has no login name), the form the monitor starts for it
// on the terminal type and size the caller's terminal reported, the relay, the limits and the
// log line. Telnet carries no encryption: the forms' answers cross the network as typed.
#pragma once

#include "door/connection_process.h"
#include "door/monitor_link.h"

namespace velmora::door {

// Serves the connection to its end and returns the process's exit code. SIGTERM to this
// process tells the caller, ends the program as a hangup would, and returns.
int ServeTelnet(const FrontSettings& settings, const Connection& connection, MonitorLink& monitor);

}  // namespace velmora::door
