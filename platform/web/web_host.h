// The host a web page offers: saved files go into the page's storage (IndexedDB, kept across
// reloads, each offered for download), the disk figures are the browser's storage estimate, and
// the version is DOS 6's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/host.h"

namespace velmora {

// The file is kept in memory until Close, which hands the whole of it to the page's storage,
// so a failed save leaves the earlier file as it was.
class WebOutputFile final : public OutputFile {
 public:
  int Create(std::string_view name) override;
  int Write(std::span<const std::uint8_t> bytes) override;
  int Close() override;

 private:
  std::string name_;
  std::vector<std::uint8_t> bytes_;
  bool open_ = false;
};

class WebHost final : public Host {
 public:
  OutputFile& File() override { return file_; }
  DiskFigures CurrentDisk() override;
  HostVersion Version() override;

 private:
  WebOutputFile file_;
};

}  // namespace velmora
