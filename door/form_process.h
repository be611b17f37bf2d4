// A form's processes for one session, started by the monitor: a pseudo-terminal of the
// client's size, then (cloned into the session's sandbox) a small first process that starts the
// program on the terminal's other side, passes SIGHUP and SIGTERM on to it and reports how it
// ended through a pipe.
#pragma once

#include <sys/types.h>

#include <initializer_list>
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
  std::optional<RunAs> runAs;  // set when we are root: the session's own uid
  RunAs outside;               // the door's own user, mapped into a user namespace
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

// Leaves a forked process with its standard streams and these descriptors, as 3, 4, ... in
// order, each pointer set to its new number: nothing else of the monitor's (its listeners,
// other connections, ROOT) reaches a connection or a session.
void KeepOnly(std::initializer_list<int*> fds);

// Clones the sandbox's first process; the caller stays outside its namespaces and is its
// parent (the first process dies with it). The terminal's program side is closed here.
std::optional<FormProcess> StartForm(const FormLaunch& launch, Terminal terminal,
                                     std::string* error);

}  // namespace velmora::door
