// Disk figures from statvfs of the current directory and the version from uname.
#include "platform/host/real_host.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cstdlib>

namespace velmora {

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

HostVersion RealHost::Version() {
  struct utsname names {};
  if (::uname(&names) != 0) {
    return HostVersion{};
  }
  // The release reads like "6.1.0-18-amd64"; its leading number is the major version.
  return HostVersion{static_cast<int>(std::strtol(names.release, nullptr, 10)), names.sysname};
}

}  // namespace velmora
