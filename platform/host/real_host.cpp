// Disk figures from statvfs of the current directory; the fixed version of a host without DOS.
#include "platform/host/real_host.h"

#include <signal.h>
#include <sys/statvfs.h>

namespace velmora {

RealHost::RealHost(FileCalls& calls) : file_(calls) {
  // Past a file-size limit a write fails with EFBIG, which a save reports like any other failed
  // write, instead of the signal ending the program with the terminal still taken over.
  ::signal(SIGXFSZ, SIG_IGN);
}

DiskFigures RealHost::CurrentDisk() {
  struct statvfs figures {};
  if (::statvfs(".", &figures) != 0) {
    return DiskFigures{};
  }
  const auto unit = static_cast<std::int64_t>(figures.f_frsize);
  // Free is what an ordinary user may still fill, as DOS reports it: no blocks kept for root.
  return DiskFigures{static_cast<std::int64_t>(figures.f_blocks) * unit,
                     static_cast<std::int64_t>(figures.f_bavail) * unit};
}

HostVersion RealHost::Version() { return HostVersion{kNoDosMajorVersion}; }

}  // namespace velmora
