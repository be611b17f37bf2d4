// The host the programs run on for real: saves into the current directory through a
// replace-on-close file, the current directory's disk figures, and the kernel's version.
#pragma once

#include "platform/host/replacing_file.h"
#include "toolkit/host.h"

namespace velmora {

class RealHost : public Host {
 public:
  RealHost() : file_(defaultCalls_) {}
  // Saves go through the given calls (a test's failing layer); they must outlive the host.
  explicit RealHost(FileCalls& calls) : file_(calls) {}

  OutputFile& File() override { return file_; }
  DiskFigures CurrentDisk() override;
  HostVersion Version() override;

 private:
  FileCalls defaultCalls_;
  ReplacingFile file_;
};

}  // namespace velmora
