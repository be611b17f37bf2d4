// The connection process's jail, in the order each step still can be taken.
#include "door/connection_jail.h"

#include <linux/capability.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace velmora::door {

namespace {

// Everything libssh (with OpenSSL), the C++ runtime and the relay call once the handshake
// begins: sockets already open, the pty, pipes, memory, time, signals, randomness.
constexpr int kAllowed[] = {
    SCMP_SYS(read),
    SCMP_SYS(write),
    SCMP_SYS(readv),
    SCMP_SYS(writev),
    SCMP_SYS(close),
    SCMP_SYS(poll),
    SCMP_SYS(ppoll),
    SCMP_SYS(recvfrom),
    SCMP_SYS(sendto),
    SCMP_SYS(recvmsg),
    SCMP_SYS(sendmsg),
    SCMP_SYS(shutdown),
    SCMP_SYS(getsockopt),
    SCMP_SYS(setsockopt),
    SCMP_SYS(getpeername),
    SCMP_SYS(getsockname),
    SCMP_SYS(fcntl),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(brk),
    SCMP_SYS(madvise),
    SCMP_SYS(futex),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(time),
    SCMP_SYS(getrandom),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
    SCMP_SYS(dup),
    SCMP_SYS(fstat),
    SCMP_SYS(newfstatat),
    SCMP_SYS(lseek),
    SCMP_SYS(getdents64),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(sched_yield),
    SCMP_SYS(getuid),
    SCMP_SYS(geteuid),
    SCMP_SYS(getgid),
    SCMP_SYS(getegid),
};
// The pty: its size, a signal to the form's process group, whether it is in raw mode yet.
constexpr unsigned long kAllowedIoctls[] = {TIOCSWINSZ, TIOCSIG, TCGETS, FIONREAD};

// A new user namespace gives its first process every capability inside it; none is needed.
bool DropCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  return ::syscall(SYS_capset, &header, none) == 0;
}

}  // namespace

SyscallFilter BuildConnectionFilter() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (filter == nullptr) {
    return {};
  }
  bool ok = true;
  for (int call : kAllowed) {
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
  }
  for (unsigned long request : kAllowedIoctls) {
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1,
                                SCMP_A1(SCMP_CMP_EQ, request)) == 0;
  }
  for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(stat), SCMP_SYS(lstat),
                   SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(statx)}) {
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), call, 0) == 0;
  }
  // libseccomp writes the program to a descriptor; it is read back whole.
  SyscallFilter program;
  const int memory = ::memfd_create("seccomp", MFD_CLOEXEC);
  if (ok && memory >= 0 && seccomp_export_bpf(filter, memory) == 0) {
    const off_t size = ::lseek(memory, 0, SEEK_END);
    program.resize(static_cast<std::size_t>(size) / sizeof(sock_filter));
    const auto bytes = static_cast<ssize_t>(program.size() * sizeof(sock_filter));
    if (size <= 0 || ::pread(memory, program.data(), bytes, 0) != bytes) {
      program.clear();
    }
  }
  if (memory >= 0) {
    ::close(memory);
  }
  seccomp_release(filter);
  return program;
}

bool ApplyConnectionFilter(const SyscallFilter& filter) {
  if (filter.empty()) {
    return false;
  }
  const sock_fprog program{static_cast<unsigned short>(filter.size()),
                           const_cast<sock_filter*>(filter.data())};
  return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool EnterConnectionJail(const JailSettings& settings, std::string* error) {
  const auto failed = [error](const char* what) {
    *error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  // Without a user namespace an ordinary user's connection keeps the file system; the filter
  // still keeps it from opening anything.
  const bool namespaces = settings.runAs || EnterUserNamespace();
  if (namespaces) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return failed("namespaces");
    }
    if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC | MS_RDONLY,
                "size=4k,mode=0555") != 0 ||
        ::chroot("/tmp") != 0 || ::chdir("/") != 0) {
      return failed("empty root");
    }
  }
  if (settings.runAs ? !BecomeUser(*settings.runAs) : !DropCapabilities()) {
    return failed("user");
  }
  // After the change of user, which clears it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != settings.monitor) {
    *error = "the door is gone";
    return false;
  }
  const rlimit memory{kConnectionMemoryBytes, kConnectionMemoryBytes};
  const rlimit none{0, 0};
  const rlimit files{32, 32};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_DUMPABLE, 0) != 0 ||
      ::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_CORE, &none) != 0 ||
      ::setrlimit(RLIMIT_NOFILE, &files) != 0) {
    return failed("limits");
  }
  if (settings.filter == nullptr || !ApplyConnectionFilter(*settings.filter)) {
    return failed("seccomp");
  }
  return true;
}

}  // namespace velmora::door
