// The replace-on-close output file over POSIX calls.
#include "platform/host/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <limits>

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
int FileCalls::SyncDirectory(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return 0;  // a directory we may write but not read: nothing more can be done for it
  }
  int result = ::fsync(fd);
  if (result != 0 && errno == EINVAL) {
    result = 0;
  }
  const int error = errno;
  ::close(fd);
  errno = error;
  return result;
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

constexpr int kAttempts = 16;   // fresh temporary names tried before giving up
constexpr int kMostLinks = 40;  // symbolic links followed before the name counts as a loop
constexpr char kSuffix[] = ".tmp";

// The part of a path up to and including its last '/', or "".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a name stands for: symbolic links followed (relative ones from their own
// directory), up to the first name that is not a link or does not exist yet.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return path;
    }
    std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) {
      return path;
    }
    link.resize(static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : DirectoryOf(path) + link;
  }
  return path;  // a loop: the checks on the name report it
}

// A temporary file's name for a save of `name` (one of the programs' file names), made by
// process `pid`: ".NAME.PID.N.tmp", the numbers in decimal as to_string writes them.
std::string TemporaryName(std::string_view name, long pid, unsigned serial) {
  return "." + std::string(name) + "." + std::to_string(pid) + "." + std::to_string(serial) +
         kSuffix;
}

// A number as TemporaryName writes it: decimal digits, no leading zero.
bool WrittenNumber(std::string_view digits) {
  return !digits.empty() && digits.size() <= 19 && (digits == "0" || digits.front() != '0') &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The PID in `entry` when it is exactly a temporary name of a save of `name`, otherwise 0.
long TemporaryNamePid(std::string_view entry, std::string_view name) {
  const std::string prefix = "." + std::string(name) + ".";
  const std::string_view suffix = kSuffix;
  if (entry.size() <= prefix.size() + suffix.size() || !entry.starts_with(prefix) ||
      !entry.ends_with(suffix)) {
    return 0;
  }
  const std::string_view numbers =
      entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  const std::size_t dot = numbers.find('.');
  if (dot == std::string_view::npos || !WrittenNumber(numbers.substr(0, dot)) ||
      !WrittenNumber(numbers.substr(dot + 1))) {
    return 0;
  }
  long pid = 0;
  const std::string_view digits = numbers.substr(0, dot);
  if (std::from_chars(digits.data(), digits.data() + digits.size(), pid).ec != std::errc() ||
      pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
    return 0;
  }
  return pid;
}

bool ProcessIsGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// A save that was killed midway (SIGKILL, a power loss) leaves its temporary file behind. Only
// what a save of this same file can have left goes: our exact name for it, a regular file of
// this user's, made by a process that is gone. Links, other names and look-alikes stay.
void RemoveStaleTemporaries(const std::string& directory, std::string_view name) {
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) {
    return;
  }
  const int fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const long pid = TemporaryNamePid(entry->d_name, name);
    if (pid == 0 || !ProcessIsGone(pid)) {
      continue;
    }
    struct stat status {};
    if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
      ::unlinkat(fd, entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

// The new file can stand in for the earlier one only with everything the earlier one had:
// its owner and group, then its mode (after the owner, which may clear set-id bits), then its
// extended attributes, the ACL among them. False when any of it cannot be given.
bool TakeOver(int fd, const std::string& earlierPath, const struct stat& earlier) {
  if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0 ||
      ::fchmod(fd, earlier.st_mode & 07777) != 0) {
    return false;
  }
  const ssize_t size = ::listxattr(earlierPath.c_str(), nullptr, 0);
  if (size < 0) {
    return errno == ENOTSUP;  // a file system without them: nothing to keep
  }
  std::string names(static_cast<std::size_t>(size), '\0');
  const ssize_t listed = ::listxattr(earlierPath.c_str(), names.data(), names.size());
  if (listed < 0) {
    return false;
  }
  names.resize(static_cast<std::size_t>(listed));
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* attribute = names.c_str() + at;
    const ssize_t length = ::getxattr(earlierPath.c_str(), attribute, nullptr, 0);
    std::string value(static_cast<std::size_t>(std::max<ssize_t>(length, 0)), '\0');
    if (length < 0 ||
        ::getxattr(earlierPath.c_str(), attribute, value.data(), value.size()) != length ||
        ::fsetxattr(fd, attribute, value.data(), value.size(), 0) != 0) {
      return false;
    }
  }
  return true;
}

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

int ReplacingFile::CreateInPlace() {
  // The file exists, so it is opened without O_CREAT: in a sticky folder the system may refuse
  // that for another user's file (protected_regular) where a plain open for writing is allowed.
  const int fd = calls_.Open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC, 0);
  if (fd < 0) {
    return DosErrorOf(errno, 5);
  }
  fd_ = fd;
  inPlace_ = true;
  return 0;
}

int ReplacingFile::Create(std::string_view name) {
  assert(fd_ < 0);
  assert(name.find('/') == std::string_view::npos);
  target_ = FollowLinks(std::string(name));
  directory_ = DirectoryOf(target_);
  inPlace_ = false;
  struct stat earlier {};
  const bool exists = ::stat(target_.c_str(), &earlier) == 0;
  // A file without a write bit is what DOS calls read-only, and DOS refuses it to everyone;
  // one that exists but may not be written is refused too, even though renaming over it would
  // work.
  if (exists && (earlier.st_mode & 0222) == 0) {
    return 5;
  }
  if (calls_.CheckWritable(target_.c_str()) != 0 && errno != ENOENT) {
    return DosErrorOf(errno, 5);
  }
  // A rename would split hard links into two files, and would put a regular file where a
  // device or a pipe was.
  if (exists && (!S_ISREG(earlier.st_mode) || earlier.st_nlink > 1)) {
    return CreateInPlace();
  }
  RemoveStaleTemporaries(directory_, name);
  // The temporary file sits in the target's directory so the rename stays on one filesystem;
  // O_EXCL keeps a stray file of the same name (another run's) from being taken over. Over an
  // earlier file it starts private and is given all that file had before anything is written.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string candidate = directory_ + TemporaryName(name, ::getpid(), serial_++);
    const int fd = calls_.Open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                               exists ? 0600 : 0666);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = std::move(candidate);
      if (exists && !TakeOver(fd_, target_, earlier)) {
        // Another user's file (in a shared folder such as /tmp, where the folder would refuse
        // the rename too), or attributes this process may not set: written in place, it keeps
        // them all.
        Abandon(0);
        return CreateInPlace();
      }
      return 0;
    }
    // A directory that takes no new file can still have its writable files written in place;
    // that is the one save where a failure can leave the earlier file cut short.
    if (exists && (errno == EACCES || errno == EPERM)) {
      return CreateInPlace();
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
  if (inPlace_) {
    return 0;
  }
  if (calls_.Rename(temporary_.c_str(), target_.c_str()) != 0) {
    return Abandon(DosErrorOf(errno, 101));
  }
  temporary_.clear();
  // The new name is on the disk only once the directory is; a save that cannot promise that
  // reports it, though the new file stands in place.
  if (calls_.SyncDirectory(directory_.empty() ? "." : directory_.c_str()) != 0) {
    return DosErrorOf(errno, 101);
  }
  return 0;
}

}  // namespace velmora
