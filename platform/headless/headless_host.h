// A host with no disk: files are kept in memory by name, and a test can make any step of a save
// fail with a DOS error number, so the programs' failure paths run without touching the disk.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/host.h"

namespace velmora {

class HeadlessHost : public Host, public OutputFile {
 public:
  OutputFile& File() override { return *this; }
  DiskFigures CurrentDisk() override { return disk; }
  HostVersion Version() override { return version; }

  int Create(std::string_view name) override;
  int Write(std::span<const std::uint8_t> bytes) override;
  int Close() override;

  // Files as they stand after complete saves; a failed save leaves the earlier content.
  std::map<std::string, std::string> files;
  std::string FileText(const std::string& name) const;

  // Failure injection: the DOS error number for a step, counted over the whole run.
  std::optional<int> failCreateWith;
  std::optional<int> failCloseWith;
  int failWriteNumber = 0;  // the n-th Write of the run fails (1-based); 0 never
  int failWriteWith = 101;

  DiskFigures disk{512LL * 1024 * 1024, 128LL * 1024 * 1024};
  HostVersion version{kNoDosMajorVersion};
  int writeCount = 0;

 private:
  std::optional<std::string> open_;
  std::string pending_;
};

}  // namespace velmora
