// The connection process: the jail, then the front for the connection's protocol.
#include "door/connection_process.h"

#include <csignal>

#include "door/door_session.h"
#include "door/form_relay.h"
#include "door/telnet_front.h"

namespace velmora::door {

int RunConnection(const Fronts& fronts, const FrontSettings& settings, const JailSettings& jail,
                  const Connection& connection) {
  // Writing to a client that has hung up then fails with EPIPE instead of killing the process
  // before it can log.
  std::signal(SIGPIPE, SIG_IGN);
  std::string error;
  // A half-entered jail cannot be undone, so the process logs the reason and ends without starting
  // a front.
  if (!EnterConnectionJail(jail, &error)) {
    WriteBareLogLine(connection.client, "could not start (" + error + ")");
    return 1;
  }
  MonitorLink monitor(connection.control);
  switch (connection.protocol) {
    case Protocol::Ssh:
      return ServeSsh(fronts.ssh, settings, connection, monitor);
    case Protocol::Telnet:
      return ServeTelnet(settings, connection, monitor);
  }
  // Reached only if protocol holds neither of the two values above.
  return 1;
}

}  // namespace velmora::door
