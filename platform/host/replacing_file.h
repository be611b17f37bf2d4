// The output file of a save, written so that a failure never costs the earlier file: the bytes
// go to a temporary file beside the target, which takes everything the earlier file had (owner,
// group, mode, extended attributes and ACL) and is renamed over it only once the whole file is
// written, synced and closed; the directory is then synced so the new name lasts too. A name
// that is a symbolic link saves into the file it names, in that file's directory. Some targets
// are written in place instead (truncated, then written, as DOS writes every file): one with
// several hard links, which must stay one file; one that is not a regular file; one in a
// directory where no new file may be made; and one whose owner or attributes the new file
// could not be given (another user's file in a shared folder). A file with no write bit is
// read-only, for root too. Errors come back as DOS's numbers.
#pragma once

#include <sys/stat.h>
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
  // Puts a directory's entries on the disk. 0 also where the directory cannot be opened for it
  // or its file system keeps nothing to flush.
  virtual int SyncDirectory(const char* path);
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
  int CreateInPlace();
  // Closes the file and removes a temporary one; returns the error number it is given.
  int Abandon(int dosError);

  FileCalls& calls_;
  int fd_ = -1;
  bool inPlace_ = false;
  std::string target_;     // the file written, symbolic links followed
  std::string directory_;  // target_'s directory with its '/', or "" for the current one
  std::string temporary_;
  unsigned serial_ = 0;
};

}  // namespace velmora
