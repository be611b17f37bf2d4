// How far one session's form is kept from every other session's, decided once at start-up.
//
//   Namespaces      started as root: each form gets mount and PID namespaces of its own and
//                   runs as the unprivileged user (--user, default nobody).
//   UserNamespaces  started as an ordinary user with unprivileged user namespaces available:
//                   the same namespaces, owned by a user namespace that maps only our own uid.
//   Shared          neither: the forms run as our own user with nothing but file modes between
//                   them. Every session's folder is then reachable by the others' processes.
//
// Inside the namespaces the server's folder is covered by an empty one that holds only this
// session's folder (mounted over from the real one), /proc shows only the form's own processes,
// and /dev/pts, /tmp and /dev/shm are empty, so neither another session's files, its processes,
// its terminal nor the host key can be reached by name.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace velmora::door {

enum class Isolation { Namespaces, UserNamespaces, Shared };

std::string_view IsolationText(Isolation isolation);

// Tries the namespaces in a throw-away child process.
Isolation ProbeIsolation();

struct RunAs {
  uid_t uid;
  gid_t gid;
};

// The namespaces a session's first process is cloned into (none under Shared).
unsigned long SandboxCloneFlags(Isolation isolation);

// In that first process, PID 1 of its PID namespace: maps the door's own uid and gid (`outside`)
// under UserNamespaces and lays out its view of ROOT as described above. Returns the folder the
// form is to run in (the same as the real one under Shared), or an error text.
struct SandboxPlace {
  std::string folder;
  std::string error;
};
SandboxPlace LayOutSandbox(Isolation isolation, const std::string& root,
                           const std::string& sessionName, RunAs outside);

// A user namespace of the calling process's own that maps only its uid and gid, so nothing in
// it gains any power over files outside that an ordinary process of ours would not have.
bool EnterUserNamespace();

// Drops to the user for good: groups, gid, uid, and no way back up.
bool BecomeUser(const RunAs& runAs);

// In the first process of the new PID namespace: a /proc of its own and empty /dev/pts, /tmp
// and /dev/shm. Failing mounts fall back to an empty tmpfs; false when even that fails.
bool CoverSharedPlaces(Isolation isolation);

}  // namespace velmora::door
