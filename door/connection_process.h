// A connection process: what the monitor forks for each accepted connection. It jails itself
// before anything is read from the client, then runs the connection's protocol front, which
// learns the form, the terminal and the size from the client, asks the monitor for a session
// place and for the form (monitor_link.h), relays until the end and writes the log line.
#pragma once

#include <libssh/server.h>

#include <string>

#include "door/connection_jail.h"
#include "door/monitor_link.h"

namespace velmora::door {

// The time limits a front holds its client to.
struct FrontSettings {
  int authSeconds = 15;
  int idleSeconds = 600;
  int sessionSeconds = 3600;
  int inputBytesPerSecond = 4096;
};

// What the monitor hands over; both descriptors belong to the connection process.
struct Connection {
  int socket = -1;   // the client's, accepted
  int control = -1;  // the monitor's end is in the monitor
  Protocol protocol = Protocol::Ssh;
  std::string client;  // "ADDRESS:PORT", for the log
};

// What every front may need from the monitor's start-up.
struct Fronts {
  ssh_bind ssh = nullptr;  // holds the host key
};

// Runs in the forked child to the connection's end; the process's exit code.
int RunConnection(const Fronts& fronts, const FrontSettings& settings, const JailSettings& jail,
                  const Connection& connection);

}  // namespace velmora::door
