// Namespaces and mounts that keep one session's form away from the others.
#include "door/form_sandbox.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace velmora::door {

namespace {

// Gives a session's process its own namespaces and rearranges the mounts it sees. ProbeIsolation
// picks an Isolation value, which then steers the clone flags, the folder layout and the covering
// of shared places. LayOutSandbox writes the id maps and finds the session folder through
// /proc/self, so CoverSharedPlaces, which may leave /proc empty, has to come after it.
constexpr unsigned long kQuiet = MS_NOSUID | MS_NODEV | MS_NOEXEC;

// Uses a single write because the kernel accepts an id map only in one piece; a short write counts
// as failure.
bool WriteText(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

bool MapIdentity(RunAs outside) {
  const std::string uid = std::to_string(outside.uid);
  const std::string gid = std::to_string(outside.gid);
  // Denying setgroups comes first, or the kernel refuses an unprivileged gid_map. A map line is
  // inside id, outside id and length: uid 1000 gives "1000 1000 1".
  return WriteText("/proc/self/setgroups", "deny") &&
         WriteText("/proc/self/uid_map", uid + " " + uid + " 1") &&
         WriteText("/proc/self/gid_map", gid + " " + gid + " 1");
}

bool EmptyTmpfs(const char* where) {
  return ::mount("tmpfs", where, "tmpfs", kQuiet, "size=64k,mode=0755") == 0;
}

std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool EnterUserNamespace() {
  // Read before unshare: in a namespace with no map yet, both calls return the overflow id.
  const RunAs outside{::geteuid(), ::getegid()};
  return ::unshare(CLONE_NEWUSER) == 0 && MapIdentity(outside);
}

bool BecomeUser(const RunAs& runAs) {
  // Groups and gid go first, since changing them needs the privilege the uid change gives up. The
  // last test passes only if root cannot be regained, so a runAs.uid of 0 returns false.
  return ::setgroups(0, nullptr) == 0 && ::setresgid(runAs.gid, runAs.gid, runAs.gid) == 0 &&
         ::setresuid(runAs.uid, runAs.uid, runAs.uid) == 0 && ::setuid(0) != 0;
}

unsigned long SandboxCloneFlags(Isolation isolation) {
  switch (isolation) {
    case Isolation::Namespaces:
      return CLONE_NEWNS | CLONE_NEWPID;
    case Isolation::UserNamespaces:
      return CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID;
    case Isolation::Shared:
      break;
  }
  return 0;
}

std::string_view IsolationText(Isolation isolation) {
  switch (isolation) {
    case Isolation::Namespaces:
      return "each session in namespaces of its own, as the unprivileged user";
    case Isolation::UserNamespaces:
      return "each session in user, mount and PID namespaces of its own";
    case Isolation::Shared:
      break;
  }
  return "NOT isolated: no namespaces here, so sessions can reach each other's folders";
}

Isolation ProbeIsolation() {
  const Isolation wanted = ::geteuid() == 0 ? Isolation::Namespaces : Isolation::UserNamespaces;
  const pid_t child = ::fork();
  if (child == 0) {
    if (wanted == Isolation::UserNamespaces && !EnterUserNamespace()) {
      ::_exit(1);
    }
    if (::unshare(CLONE_NEWNS | CLONE_NEWPID) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !EmptyTmpfs("/tmp")) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  // A failed fork is tested first, as waitpid(-1) would wait for any other child.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return Isolation::Shared;
  }
  return wanted;
}

SandboxPlace LayOutSandbox(Isolation isolation, const std::string& root,
                           const std::string& sessionName, RunAs outside) {
  const std::string sessions = root + "/sessions";
  const std::string folder = sessions + "/" + sessionName;
  if (isolation == Isolation::Shared) {
    return {folder, {}};
  }
  // The ids come from the caller because this process already sits in the unmapped namespace.
  if (isolation == Isolation::UserNamespaces && !MapIdentity(outside)) {
    return {{}, Failure("user namespace")};
  }
  // Nothing mounted from here on may show outside.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return {{}, Failure("private mounts")};
  }
  // A bind mount's source must be seen through this namespace's mounts, so the folder is
  // opened again here before the cover hides it.
  const int inHere = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const std::string realFolder = "/proc/self/fd/" + std::to_string(inHere);
  // Stops at the first failure, keeping its errno. For root /srv/door and session s7, the tmpfs
  // hides all of /srv/door, then sessions/s7 is made afresh as the mount point for the real
  // folder.
  const bool laidOut = inHere >= 0 && EmptyTmpfs(root.c_str()) &&
                       ::mkdir(sessions.c_str(), 0755) == 0 && ::mkdir(folder.c_str(), 0755) == 0 &&
                       ::mount(realFolder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
  // Built before close, which may change errno.
  const std::string failure = laidOut ? "" : Failure("session folder");
  if (inHere >= 0) {
    ::close(inHere);
  }
  if (!laidOut) {
    return {{}, failure};
  }
  // The cover is read-only once laid out; the session's own folder stays writable.
  ::mount(nullptr, root.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | kQuiet, nullptr);
  return {folder, {}};
}

bool CoverSharedPlaces(Isolation isolation) {
  if (isolation == Isolation::Shared) {
    return true;
  }
  const bool proc = ::mount("proc", "/proc", "proc", kQuiet, nullptr) == 0 || EmptyTmpfs("/proc");
  bool others = true;
  for (const char* place : {"/dev/pts", "/tmp", "/dev/shm"}) {
    struct stat info {};
    if (::stat(place, &info) == 0) {
      // The mount stands left of && so an earlier failure does not skip later places.
      others = EmptyTmpfs(place) && others;
    }
  }
  return proc && others;
}

}  // namespace velmora::door
