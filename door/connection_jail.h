// What a connection process gives up before it reads a byte from its client, as OpenSSH's
// pre-authentication child does: the file system (an empty, read-only root of its own in a
// mount namespace), its privileges (the connection's own uid when the door is root, a user
// namespace otherwise), the chance to gain any back (no new privileges), its core and its
// /proc files (not dumpable), its memory beyond a bound, and every system call that the SSH
// library and the relay do not make (a seccomp filter).
#pragma once

#include <linux/filter.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "door/form_sandbox.h"

namespace velmora::door {

// The seccomp filter as a BPF program, built once by the monitor. Calls outside its list kill
// the process; opening or looking up a file by name fails with EACCES instead. Empty when
// libseccomp could not build it.
using SyscallFilter = std::vector<sock_filter>;
SyscallFilter BuildConnectionFilter();
// For good, in the calling process.
bool ApplyConnectionFilter(const SyscallFilter& filter);

struct JailSettings {
  std::optional<RunAs> runAs;  // set when the door is root: the connection's own uid
  pid_t monitor = 0;           // the jail ends the process when this one is gone
  const SyscallFilter* filter = nullptr;
};

// For good; false (with what failed) leaves the process to end at once.
bool EnterConnectionJail(const JailSettings& settings, std::string* error);

// A connection process's memory ceiling (address space).
inline constexpr long kConnectionMemoryBytes = 256L << 20;

}  // namespace velmora::door
