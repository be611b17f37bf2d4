// What the programs ask of the system beyond the screen and keyboard: a text file in the
// current directory, the current disk's figures and the host's version. Error results are DOS's
// numbers: 2 file not found, 3 path not found, 4 too many open files, 5 access denied,
// 101 disk write error, 150 disk write-protected.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// One output file at a time. Create, any number of writes, Close; each returns 0 or a DOS error
// number. The real host writes to a temporary file beside the target and renames it into place
// only when Close succeeds, so a failed save leaves an earlier file as it was.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual int Create(std::string_view name) = 0;
  virtual int Write(std::span<const std::uint8_t> bytes) = 0;
  virtual int Close() = 0;
};

struct DiskFigures {
  std::int64_t totalBytes = -1;  // -1: the drive is invalid
  std::int64_t freeBytes = -1;
};

struct HostVersion {
  int major = 0;  // DOS's major version (function 30h's AL)
};

// The major version a host without DOS reports: DOS 6.22's. The information screen tells plain
// DOS (below 7) from the one under Windows 95 (7) by it, so a number of the host's own, such as
// its kernel's version, would land on 7 or above by accident and name the wrong system.
inline constexpr int kNoDosMajorVersion = 6;

class Host {
 public:
  virtual ~Host() = default;
  virtual OutputFile& File() = 0;
  virtual DiskFigures CurrentDisk() = 0;
  virtual HostVersion Version() = 0;
};

}  // namespace velmora
