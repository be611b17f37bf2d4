// Starting a form: pseudo-terminal, sandbox, first process, program.
//
//   monitor ── clone ──> first process (PID 1 of the session's PID namespace)
//                         │ covers /proc, /dev/pts, /tmp; forwards HUP, TERM, INT
//                         └── fork ──> program on the terminal, in the session folder,
//                                      as the unprivileged user, limits set, exec
//
// The first process exists because a PID namespace's first process ignores signals it has no
// handler for, and the programs end "by the same signal" after restoring their terminal.
#include "door/form_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora::door {

namespace {

volatile sig_atomic_t programPid = 0;

void PassOn(int signal) {
  if (programPid > 0) {
    ::kill(programPid, signal);
  }
}

struct LimitRow {
  int resource;
  rlim_t value;
};

// Generous for a form (a few files, one or two threads, a few megabytes) and small for
// anything else.
void SetLimits(int maxSessions) {
  const LimitRow rows[] = {
      {RLIMIT_NOFILE, 64},
      // Counted per user over the whole machine (every session's processes and threads, and
      // whatever else runs as that user), so it is a ceiling against a runaway, not a quota.
      {RLIMIT_NPROC, static_cast<rlim_t>(maxSessions) * 16 + 4096},
      {RLIMIT_AS, rlim_t{1} << 30},
      {RLIMIT_FSIZE, rlim_t{16} << 20},
      {RLIMIT_CORE, 0},
  };
  for (const LimitRow& row : rows) {
    const rlimit limit{row.value, row.value};
    ::setrlimit(row.resource, &limit);
  }
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// On the form's terminal, where the applicant sees it.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "velmora-door: cannot start the form (%s: %s)\r\n", what,
               std::strerror(errno));
  ::_exit(127);
}

[[noreturn]] void RunProgram(const FormLaunch& launch, int terminal) {
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGPIPE, SIGCHLD}) {
    std::signal(signal, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setsid();
  ::ioctl(terminal, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) {
    ::dup2(terminal, fd);
  }
  ::dup2(launch.programFd, 3);
  ::syscall(SYS_close_range, 4U, ~0U, 0U);
  SetLimits(launch.maxSessions);
  if (launch.runAs && !BecomeUser(*launch.runAs)) {
    Fail("user");
  }
  // Set after the change of user, which clears it; without a PID namespace this is what ends
  // the program with its session.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    Fail("no new privileges");
  }
  std::vector<std::string> argv{launch.programName};
  std::vector<std::string> envp = launch.environment;
  ::syscall(SYS_execveat, 3, "", Pointers(argv).data(), Pointers(envp).data(), AT_EMPTY_PATH);
  Fail("exec");
}

[[noreturn]] void RunFirstProcess(FormLaunch launch, int terminal, int ending, pid_t monitor) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  KeepOnly({&terminal, &ending, &launch.programFd});
  // Outside a PID namespace a monitor that died before that line is seen here (inside one
  // the parent's number always reads 0).
  if (SandboxCloneFlags(launch.isolation) == 0 && ::getppid() != monitor) {
    ::_exit(126);
  }
  const SandboxPlace place =
      LayOutSandbox(launch.isolation, launch.root, launch.sessionName, launch.outside);
  // Into the folder before the covers go on: ROOT may itself lie under /tmp.
  if (!place.error.empty() || ::chdir(place.folder.c_str()) != 0 ||
      !CoverSharedPlaces(launch.isolation)) {
    std::fprintf(stderr, "velmora-door: cannot lay out a session's sandbox (%s)\n",
                 place.error.c_str());
    ::_exit(126);
  }
  struct sigaction passOn {};
  passOn.sa_handler = PassOn;
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
    sigaction(signal, &passOn, nullptr);
  }
  const pid_t program = ::fork();
  if (program == 0) {
    RunProgram(launch, terminal);
  }
  programPid = program;
  ::close(terminal);
  if (launch.runAs && !BecomeUser(*launch.runAs)) {
    ::kill(program, SIGKILL);
  }
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // cleared by the change of user
  int status = 0;
  // As PID 1 we also collect whatever the program leaves behind.
  for (;;) {
    int any = 0;
    const pid_t gone = ::waitpid(-1, &any, 0);
    if (gone == program) {
      status = any;
      break;
    }
    if (gone < 0 && errno != EINTR) {
      status = program < 0 ? (127 << 8) : 0;
      break;
    }
  }
  ::write(ending, &status, sizeof status);
  ::_exit(0);
}

}  // namespace

void KeepOnly(std::initializer_list<int*> fds) {
  int next = 3;
  std::vector<int> high;
  for (int* fd : fds) {
    high.push_back(::fcntl(*fd, F_DUPFD, 1000));
  }
  for (std::size_t i = 0; i < high.size(); ++i) {
    ::dup2(high[i], next);
    *fds.begin()[i] = next++;
  }
  ::syscall(SYS_close_range, static_cast<unsigned>(next), ~0U, 0U);
}

std::optional<Terminal> OpenTerminal(TerminalSize size) {
  Terminal terminal;
  terminal.controlling = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (terminal.controlling < 0) {
    return std::nullopt;
  }
  char name[128];
  if (::grantpt(terminal.controlling) != 0 || ::unlockpt(terminal.controlling) != 0 ||
      ::ptsname_r(terminal.controlling, name, sizeof name) != 0) {
    ::close(terminal.controlling);
    return std::nullopt;
  }
  terminal.name = name;
  terminal.program = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.program < 0) {
    ::close(terminal.controlling);
    return std::nullopt;
  }
  ResizeTerminal(terminal.controlling, size);
  return terminal;
}

void ResizeTerminal(int controlling, TerminalSize size) {
  // On the controlling side this also sends SIGWINCH to the program.
  const winsize window{static_cast<unsigned short>(size.rows),
                       static_cast<unsigned short>(size.columns), 0, 0};
  ::ioctl(controlling, TIOCSWINSZ, &window);
}

std::optional<FormProcess> StartForm(const FormLaunch& launch, Terminal terminal,
                                     std::string* error) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    *error = "pipe";
    return std::nullopt;
  }
  const pid_t monitor = ::getpid();
  // A raw clone, as fork but into new namespaces: the monitor itself never enters them.
  const pid_t first = static_cast<pid_t>(::syscall(
      SYS_clone, SandboxCloneFlags(launch.isolation) | SIGCHLD, nullptr, nullptr, nullptr, 0));
  if (first < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    ::close(pipe[0]);
    ::close(pipe[1]);
    return std::nullopt;
  }
  if (first == 0) {
    ::close(pipe[0]);
    ::close(terminal.controlling);
    RunFirstProcess(launch, terminal.program, pipe[1], monitor);
  }
  ::close(pipe[1]);
  ::close(terminal.program);
  return FormProcess{first, terminal.controlling, pipe[0], terminal.name};
}

}  // namespace velmora::door
