// For the tests that run a program on a pseudo-terminal: the clock in milliseconds, terminal
// modes read and compared, and the child's side of the start: the pty as its terminal and its
// standard descriptors, no core file when it crashes on purpose; a pty that takes no more output.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace velmora {

inline long long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1'000'000;
}

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

inline termios ModesOf(int fd) {
  termios now{};
  tcgetattr(fd, &now);
  return now;
}

// In the child after fork(). With its own session the pty is the controlling terminal, as under
// a terminal window; without, the child gets a process group of its own in this session.
inline void TakeOverPty(int master, int slave, bool ownSession) {
  if (ownSession) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
  } else {
    setpgid(0, 0);
  }
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  close(master);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

// Fills the output buffer of the pty behind `master` to the brim, as a terminal that stopped
// reading ends up: a pty refuses a long write while a short one still fits, and in a while
// moves what it holds on to the reading side's buffer, so smaller and smaller writes, until
// one after a pause finds no room at all. The bytes written.
inline std::size_t FillOutput(int master) {
  const int fd = open(ptsname(master), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  const std::string block(4096, '.');
  std::size_t written = 0;
  for (bool more = true; more;) {
    more = false;
    for (std::size_t size = block.size(); size > 0; size /= 4) {
      ssize_t n = 0;
      while ((n = write(fd, block.data(), size)) > 0 || (n < 0 && errno == EINTR)) {
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
        more = true;
      }
    }
    const timespec pause{0, 50'000'000L};
    nanosleep(&pause, nullptr);
  }
  close(fd);
  return written;
}

}  // namespace velmora
