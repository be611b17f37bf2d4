// Making, checking, locking and tidying the folders under ROOT.
#include "door/root_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace velmora::door {

// Holds one descriptor on ROOT and one on its sessions folder and works through them, so renaming
// a path later does not change where the work lands. Open comes first, then OpenSessions; the
// session calls need both. Making a session folder locks it and keeps its descriptor in held_;
// closing the session settles its files, tries to remove the folder and gives up the lock. A sweep
// uses the same locks to tell folders in use from leftovers.
std::string Octal(mode_t mode) {
  char text[8];
  // The mask drops the file type bits, so 040755 gives "0755" and the text stays at four digits.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

namespace {

std::string CheckOpened(const std::string& what, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return "cannot use " + what + ": " + std::strerror(errno);
  }
  return UnsafeFolderReason(what, info.st_uid, info.st_mode, ::geteuid());
}

long long DiskBytes(const struct stat& info) {
  // st_blocks counts 512-byte units whatever the file system's block size: 8 blocks are 4096
  // bytes.
  return static_cast<long long>(info.st_blocks) * 512;
}

// Every name in a folder, "." and ".." left out.
template <typename Visit>
void ForEachEntry(int folder, Visit visit) {
  // Opening "." gives the listing its own read position, and closedir closes only this copy, so
  // the caller's descriptor and its lock stay usable. On failure nothing is visited, as for an
  // empty folder.
  const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (listing == nullptr) {
    if (copy >= 0) {
      ::close(copy);
    }
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      visit(name);
    }
  }
  ::closedir(listing);
}

}  // namespace

std::string UnsafeFolderReason(const std::string& what, uid_t owner, mode_t mode, uid_t us) {
  if (!S_ISDIR(mode)) {
    return "cannot use " + what + ": not a folder";
  }
  if (owner != us && owner != 0) {
    return "refusing " + what + ": it belongs to uid " + std::to_string(owner) +
           ", who could redirect what the door writes there; give it to uid " + std::to_string(us) +
           " or root";
  }
  // Write permission for group or others is enough to refuse: 0755 & 022 is 0, but 0775 leaves
  // 020.
  if ((mode & 022) != 0) {
    return "refusing " + what + ": mode " + Octal(mode) +
           " lets others change what is in it; chmod go-w it";
  }
  return {};
}

RootFolder::~RootFolder() {
  for (const auto& [name, fd] : held_) {
    ::close(fd);
  }
  for (int fd : {sessions_, fd_}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

bool RootFolder::Open(const std::string& path, std::string* error) {
  given_ = path;
  return Reopen(error);
}

bool RootFolder::Reopen(std::string* error) {
  std::error_code failed;
  std::filesystem::create_directories(given_, failed);
  const int fd = ::open(given_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot use " + given_ + " as the root folder: " + std::strerror(errno);
    return false;
  }
  if (std::string reason = CheckOpened("the root folder " + given_, fd); !reason.empty()) {
    ::close(fd);
    *error = reason;
    return false;
  }
  // The old descriptor goes only after the new one has passed its check, so a failed call leaves
  // fd_ and path_ as they were.
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
  path_ = std::filesystem::canonical(given_, failed).string();
  if (failed) {
    path_ = std::filesystem::absolute(given_).lexically_normal().string();
  }
  return true;
}

bool RootFolder::OpenSessions(std::string* error) {
  const bool root = ::geteuid() == 0;
  // The umask can trim this mode and an existing folder keeps its own, so the fchmod below sets
  // the exact one.
  if (::mkdirat(fd_, "sessions", root ? 0711 : 0700) != 0 && errno != EEXIST) {
    *error = "cannot make " + path_ + "/sessions: " + std::strerror(errno);
    return false;
  }
  const int fd = ::openat(fd_, "sessions", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot use " + path_ + "/sessions: " +
             (errno == ELOOP || errno == ENOTDIR ? std::string("not a folder (a link?)")
                                                 : std::strerror(errno));
    return false;
  }
  // Only we list the sessions; a form reaches its own folder by its name.
  if (std::string reason = CheckOpened(path_ + "/sessions", fd);
      !reason.empty() || ::fchmod(fd, root ? 0711 : 0700) != 0) {
    *error = reason.empty() ? "cannot set the mode of " + path_ + "/sessions" : reason;
    ::close(fd);
    return false;
  }
  if (sessions_ >= 0) {
    ::close(sessions_);
  }
  sessions_ = fd;
  return true;
}

int RootFolder::SweepSessions() {
  int swept = 0;
  ForEachEntry(sessions_, [&](const std::string& name) {
    // A lock belongs to one opening of the folder, so our own live session would fail the lock
    // below and be counted among the kept ones.
    if (held_.count(name) != 0) {
      return;
    }
    const int folder = OpenSessionFolder(name);
    if (folder < 0) {
      return;
    }
    // Another door on this ROOT holds the folders of its live sessions locked.
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0 &&
        ::unlinkat(sessions_, name.c_str(), AT_REMOVEDIR) == 0) {
      ++swept;
    } else {
      ForEachEntry(folder, [&](const std::string& file) {
        struct stat info {};
        if (::fstatat(folder, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
          usedBytes_ += DiskBytes(info);
        }
      });
    }
    ::close(folder);
  });
  return swept;
}

bool RootFolder::MakeSessionFolder(const std::string& stamp, const std::optional<RunAs>& user,
                                   std::string* name, std::string* error) {
  // counter_ runs on across calls, and mkdirat itself decides whether a name is free: with STAMP-1
  // and STAMP-2 present, a new door settles on STAMP-3.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    *name = stamp + "-" + std::to_string(++counter_);
    if (::mkdirat(sessions_, name->c_str(), 0700) != 0) {
      if (errno == EEXIST) {
        continue;
      }
      // ROOT or sessions/ removed under us: made again, once, or the reason is told.
      struct stat info {};
      // A link count of 0 means the folder was removed while we still had it open.
      if (attempt == 0 && ::fstat(sessions_, &info) == 0 && info.st_nlink == 0 && Reopen(error) &&
          OpenSessions(error)) {
        continue;
      }
      // Reopen or OpenSessions may have left a more exact reason, which is kept; this needs the
      // caller's string to start out empty.
      if (error->empty()) {
        *error = "cannot make a session folder in " + path_ + "/sessions: " + std::strerror(errno);
      }
      name->clear();
      return false;
    }
    const int folder = OpenSessionFolder(*name);
    if (folder < 0 || ::flock(folder, LOCK_EX | LOCK_NB) != 0 ||
        (user && ::fchown(folder, user->uid, user->gid) != 0)) {
      *error = "cannot prepare " + path_ + "/sessions/" + *name + ": " + std::strerror(errno);
      if (folder >= 0) {
        ::close(folder);
      }
      ::unlinkat(sessions_, name->c_str(), AT_REMOVEDIR);
      name->clear();
      return false;
    }
    // The descriptor stays open for the whole session, because the lock lasts only while it is
    // open.
    held_[*name] = folder;
    return true;
  }
  *error = "no free session folder name in " + path_ + "/sessions";
  name->clear();
  return false;
}

long long RootFolder::FreeBytes() const {
  struct statvfs disk {};
  if (::fstatvfs(fd_, &disk) != 0) {
    return 0;
  }
  // f_bavail leaves out blocks reserved for root and counts in f_frsize units: 1000 of 4096 make
  // 4096000 bytes.
  return static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize);
}

int RootFolder::OpenSessionFolder(const std::string& name) const {
  return ::openat(sessions_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void RootFolder::CloseSessionFolder(const std::string& name, const std::optional<RunAs>& user) {
  const auto held = held_.find(name);
  if (held == held_.end()) {
    return;
  }
  const int folder = held->second;
  ForEachEntry(folder, [&](const std::string& entry) {
    // O_NONBLOCK keeps a FIFO from blocking the open; a symbolic link fails it and is removed
    // below.
    const int file =
        ::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    // A second hard link could be someone else's file, so it must not be handed over. Checks and
    // changes use one descriptor, so swapping the name between them has no effect.
    const bool own = file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
                     info.st_nlink == 1 && (!user || info.st_uid == user->uid);
    // Only the owner's read and write bits survive: 0644 becomes 0600, 0444 becomes 0400.
    if (own && user) {
      (void)!::fchown(file, ::geteuid(), ::getegid());
      (void)!::fchmod(file, info.st_mode & 0600);
    }
    if (own) {
      usedBytes_ += DiskBytes(info);
    }
    if (file >= 0) {
      ::close(file);
    }
    if (!own) {
      ::unlinkat(folder, entry.c_str(), 0);
    }
  });
  if (user) {
    (void)!::fchown(folder, ::geteuid(), ::getegid());
  }
  ::unlinkat(sessions_, name.c_str(), AT_REMOVEDIR);  // kept only when the form saved something
  ::close(folder);
  held_.erase(held);
}

}  // namespace velmora::door
