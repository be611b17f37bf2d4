// Standard error to /dev/null and back, by descriptor, so that what a library writes with
// write(2) is caught as well as stdio.
#include "platform/launch/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace velmora {

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && devNull >= 0) {
    ::dup2(devNull, 2);
  }
  if (devNull >= 0) {
    ::close(devNull);
  }
}

void QuietStderr::Restore() {
  if (saved_ >= 0) {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
}

}  // namespace velmora
