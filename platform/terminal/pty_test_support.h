// For the tests that run a program on a pseudo-terminal: the clock in milliseconds, terminal
// modes read and compared, and the child's side of the start: the pty as its terminal and its standard
// descriptors, no core file when it crashes on purpose.
#pragma once

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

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

}  // namespace velmora
