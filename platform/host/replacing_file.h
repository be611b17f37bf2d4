// The output file of a save, written so that a failure never costs the earlier file: the bytes
// go to a temporary file beside the target, which is renamed over it only once the whole file
// is written and closed. Errors come back as DOS's numbers.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "toolkit/host.h"

namespace velmora {

// The system calls a save makes, one virtual each, so a test can make any of them fail.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  // 0 when the file exists and the effective user may write it; -1 and errno otherwise.
  virtual int CheckWritable(const char* path);
};

// DOS's error number for a failed system call's errno; `otherwise` for the ones DOS never had.
int DosErrorOf(int error, int otherwise);

class ReplacingFile : public OutputFile {
 public:
  explicit ReplacingFile(FileCalls& calls) : calls_(calls) {}
  ~ReplacingFile() override;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  int Create(std::string_view name) override;
  int Write(std::span<const std::uint8_t> bytes) override;
  int Close() override;

 private:
  // Closes and removes the temporary file; returns the error number it is given.
  int Abandon(int dosError);

  FileCalls& calls_;
  int fd_ = -1;
  std::string target_;
  std::string temporary_;
  unsigned serial_ = 0;
};

}  // namespace velmora
