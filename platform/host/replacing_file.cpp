// The replace-on-close output file over POSIX calls.
#include "platform/host/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>

namespace velmora {

int FileCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileCalls::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileCalls::Sync(int fd) { return ::fsync(fd); }
int FileCalls::Close(int fd) { return ::close(fd); }
int FileCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileCalls::Unlink(const char* path) { return ::unlink(path); }
int FileCalls::CheckWritable(const char* path) {
  // The effective ids decide, as they do for open(); root passes unless the disk is read-only.
  return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS);
}

namespace {

struct DosErrorRow {
  int error;
  int dos;
};

constexpr DosErrorRow kDosErrors[] = {
    {EACCES, 5},   {EPERM, 5},    {EISDIR, 5},       {EEXIST, 5},  {EROFS, 150},
    {ENOENT, 3},   {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {EMFILE, 4},  {ENFILE, 4},
    {ENOSPC, 101}, {EDQUOT, 101}, {EIO, 101},        {EFBIG, 101},
};

constexpr int kAttempts = 16;  // fresh temporary names tried before giving up

}  // namespace

int DosErrorOf(int error, int otherwise) {
  for (const DosErrorRow& row : kDosErrors) {
    if (row.error == error) {
      return row.dos;
    }
  }
  return otherwise;
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) {
    Abandon(0);
  }
}

int ReplacingFile::Abandon(int dosError) {
  if (fd_ >= 0) {
    calls_.Close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    calls_.Unlink(temporary_.c_str());
    temporary_.clear();
  }
  return dosError;
}

int ReplacingFile::Create(std::string_view name) {
  assert(fd_ < 0);
  assert(name.find('/') == std::string_view::npos);
  target_ = std::string(name);
  // A target that exists but may not be written is refused, as DOS refuses a read-only file,
  // even though renaming over it would work.
  if (calls_.CheckWritable(target_.c_str()) != 0 && errno != ENOENT) {
    return DosErrorOf(errno, 5);
  }
  // The temporary file sits in the target's directory so the rename stays on one filesystem;
  // O_EXCL keeps a stray file of the same name (another run's) from being taken over.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string candidate =
        "." + target_ + "." + std::to_string(::getpid()) + "." + std::to_string(serial_++) + ".tmp";
    const int fd = calls_.Open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) {
      return DosErrorOf(errno, 5);
    }
  }
  return 5;
}

int ReplacingFile::Write(std::span<const std::uint8_t> bytes) {
  assert(fd_ >= 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = calls_.Write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return Abandon(n < 0 ? DosErrorOf(errno, 101) : 101);
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReplacingFile::Close() {
  assert(fd_ >= 0);
  // EINVAL: the file system keeps nothing to flush.
  if (calls_.Sync(fd_) != 0 && errno != EINVAL) {
    return Abandon(DosErrorOf(errno, 101));
  }
  const int fd = fd_;
  fd_ = -1;
  if (calls_.Close(fd) != 0) {
    return Abandon(DosErrorOf(errno, 101));
  }
  if (calls_.Rename(temporary_.c_str(), target_.c_str()) != 0) {
    return Abandon(DosErrorOf(errno, 101));
  }
  temporary_.clear();
  return 0;
}

}  // namespace velmora
