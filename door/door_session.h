// One SSH connection, in a process of its own: the handshake and the "none" login, the one
// session channel with its terminal, the form's program, the limits, and the log line at the
// end. Everything a client asks for beyond that is refused.
#pragma once

#include <libssh/server.h>

#include <optional>
#include <string>
#include <string_view>

#include "door/connection_limits.h"
#include "door/form_sandbox.h"

namespace velmora::door {

struct DoorSettings {
  std::string root;              // absolute
  int programFds[2] = {-1, -1};  // joinform, orderform
  Isolation isolation = Isolation::Shared;
  std::optional<RunAs> runAs;
  int maxSessions = 64;
  int authSeconds = 30;
  int idleSeconds = 600;
  int sessionSeconds = 3600;
  int inputBytesPerSecond = 4096;
};

struct Connection {
  int socket = -1;
  std::string client;              // "ADDRESS:PORT"
  std::string environment;         // SSH_CONNECTION's value: "CLIENT PORT SERVER PORT"
  std::string sessionName;         // the folder under ROOT/sessions, made and owned for the form
  std::optional<Refusal> refusal;  // set when the limits turned it away
};

// Serves the connection to its end and returns the process's exit code. SIGTERM to this
// process tells the client, ends the program as a hangup would, and returns.
int ServeConnection(ssh_bind bind, const DoorSettings& settings, const Connection& connection);

}  // namespace velmora::door
