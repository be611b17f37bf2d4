// For tests: file calls of which one named call fails with a chosen errno, and whose writes can
// be cut short or interrupted, so every failure path of a save runs on a real directory.
#pragma once

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/replacing_file.h"

namespace velmora {

class FailingCalls : public FileCalls {
 public:
  std::string failing;  // "open", "write", "sync", "close", "rename", "syncdir" or "" for none
  int error = 0;
  int failingWrite = 1;  // which Write call fails (1-based)
  ssize_t writeResult = -1;
  std::size_t chunk = 1 << 20;  // most bytes one Write takes
  int interruptions = 0;        // Writes that fail with EINTR before any succeeds

  int Open(const char* path, int flags, mode_t mode) override {
    return Fails("open") ? -1 : FileCalls::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (interruptions > 0) {
      --interruptions;
      errno = EINTR;
      return -1;
    }
    if (failing == "write" && ++writes_ == failingWrite) {
      errno = error;
      return writeResult;
    }
    return FileCalls::Write(fd, data, std::min(size, chunk));
  }
  int Sync(int fd) override { return Fails("sync") ? -1 : FileCalls::Sync(fd); }
  int Close(int fd) override {
    const int result = FileCalls::Close(fd);  // the descriptor goes whatever close reports
    return Fails("close") ? -1 : result;
  }
  int Rename(const char* from, const char* to) override {
    return Fails("rename") ? -1 : FileCalls::Rename(from, to);
  }
  int SyncDirectory(const char* path) override {
    syncedDirectories.emplace_back(path);
    return Fails("syncdir") ? -1 : FileCalls::SyncDirectory(path);
  }

  std::vector<std::string> syncedDirectories;

 private:
  bool Fails(std::string_view call) {
    if (failing != call) {
      return false;
    }
    errno = error;
    return true;
  }
  int writes_ = 0;
};

}  // namespace velmora
