// The host the programs run on for real: saves into the current directory through a
// replace-on-close file, the current directory's disk figures, and the version a host without
// DOS reports. A file-size limit makes a save fail with DOS error 101 instead of ending the
// process (SIGXFSZ is ignored from the host's construction on).
#pragma once

#include "platform/host/replacing_file.h"
#include "toolkit/host.h"

namespace velmora {

class RealHost : public Host {
 public:
  RealHost() : RealHost(defaultCalls_) {}
  // Saves go through the given calls (a test's failing layer); they must outlive the host.
  explicit RealHost(FileCalls& calls);

  OutputFile& File() override { return file_; }
  DiskFigures CurrentDisk() override;
  HostVersion Version() override;

 private:
  FileCalls defaultCalls_;
  ReplacingFile file_;
};

}  // namespace velmora
