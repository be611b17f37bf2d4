/*
 * Ends a program within a bounded time and with the right status or signal. EndProgram flushes
 * stdio, writes the console line with WriteBefore and then raises a pending signal or returns the
 * code. Deadlines are absolute times on the monotonic clock, so retries and interrupted waits do
 * not extend them.
 */
#include "platform/launch/program_end.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace velmora {
namespace {

void RaiseAgain(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  // A signal that is still blocked would stay pending, and raise would return without ending the
  // program.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
}

int MillisecondsUntil(const timespec& deadline) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Rounds up, so 0.3 ms left counts as 1 and not as a deadline already passed.
  const long long left = (deadline.tv_sec - now.tv_sec) * 1000LL +
                         (deadline.tv_nsec - now.tv_nsec + 999'999) / 1'000'000;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

timespec MonotonicIn(int milliseconds) {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += milliseconds / 1000;
  t.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000;
  // One carry is enough: 1500 ms from 3.7 s gives 4 s and 1,200,000,000 ns, which becomes 5.2 s.
  if (t.tv_nsec >= 1'000'000'000) {
    ++t.tv_sec;
    t.tv_nsec -= 1'000'000'000;
  }
  return t;
}

void WriteBefore(int fd, std::string_view bytes, const timespec& deadline) {
  const int flags = ::fcntl(fd, F_GETFL);
  const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (blocking) {
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    const int left = MillisecondsUntil(deadline);
    // Only a full output is waited for; any other error, or the deadline, drops the rest. The
    // write comes first, so even a late call tries once.
    if (n == 0 || errno != EAGAIN || left == 0) {
      break;
    }
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, left) < 0 && errno != EINTR) {
      break;
    }
  }
  if (blocking) {
    ::fcntl(fd, F_SETFL, flags);
  }
}

int EndProgram(const ProgramExit& exit) {
  // The console line bypasses stdio, so text still buffered there must go out first to keep the
  // order.
  std::fflush(stdout);
  if (!exit.consoleLine.empty()) {
    WriteBefore(1, exit.consoleLine + "\n", MonotonicIn(kLastWriteWaitMs));
  }
  if (exit.signal != 0) {
    RaiseAgain(exit.signal);
  }
  return exit.code;
}

}  // namespace velmora
