// A form's processes for one session: a pseudo-terminal of the client's size, then (inside
// the session's sandbox) a small first process that starts the program on the terminal's other
// side, passes SIGHUP and SIGTERM on to it and reports how it ended through a pipe.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "door/client_input.h"
#include "door/form_sandbox.h"

namespace velmora::door {

struct FormLaunch {
  int programFd = -1;  // the program binary, opened at start-up
  std::string programName;
  std::vector<std::string> environment;  // NAME=value, complete
  TerminalSize size;
  Isolation isolation = Isolation::Shared;
  std::optional<RunAs> runAs;  // set when we are root
  std::string root;            // absolute
  std::string sessionName;
  int maxSessions = 64;  // sizes the process limit, which counts per user
};

struct FormProcess {
  pid_t first = -1;     // the sandbox's first process
  int terminal = -1;    // the pseudo-terminal's controlling side (non-blocking)
  int ending = -1;      // readable once the program has ended: its wait status, 4 bytes
  std::string ttyName;  // the program's side, for SSH_TTY
};

// The terminal name is needed for the environment before the program starts, so the terminal
// is made first.
struct Terminal {
  int controlling = -1;
  int program = -1;
  std::string name;
};
std::optional<Terminal> OpenTerminal(TerminalSize size);
void ResizeTerminal(int controlling, TerminalSize size);

// Forks the sandbox. The calling process enters the namespaces too (it is the connection's
// own process and serves no one else). On success the terminal's program side is closed here.
std::optional<FormProcess> StartForm(const FormLaunch& launch, Terminal terminal,
                                     std::string* error);

// Drops to the unprivileged user for good: groups, gid, uid, and no way back up.
bool BecomeUser(const RunAs& runAs);

}  // namespace velmora::door
