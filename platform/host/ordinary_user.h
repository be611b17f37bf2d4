// For tests that run as root, where file permissions stop nothing: runs a check in a child
// process that has become the unprivileged user "nobody" (an ordinary user stays as it is).
// Also any check that must run in a process of its own.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace velmora {

constexpr int kCouldNotDropPrivileges = 200;
constexpr uid_t kNobody = 65534;

// Runs a body in a child process (for what a test must not do to itself: change its user,
// lower a limit). The child's exit code: the body's result (0..255), or -1 when the child did
// not exit normally (a signal ended it).
inline int RunInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) {
    return -1;
  }
  if (child == 0) {
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// The body's result (0..199) as the ordinary user, kCouldNotDropPrivileges, or -1.
inline int RunAsOrdinaryUser(const std::function<int()>& body) {
  return RunInChild([&body] {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      return kCouldNotDropPrivileges;
    }
    return body();
  });
}

}  // namespace velmora
