// ROOT as the monitor keeps it: opened once, then everything in it is made and opened relative
// to that descriptor without following a symbolic link, so whoever else can reach ROOT cannot
// steer a write of root's elsewhere. ROOT and ROOT/sessions must belong to the door's own user
// (or root) and be writable by no one else; the door says why it refuses one.
//
//   ROOT/sessions/               0711 (root door) or 0700, listed by the door alone
//   ROOT/sessions/NAME/          0700, owned by the session's own user while it runs, then by
//                                the door's; flock()ed by the monitor while its session lives
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

#include "door/form_sandbox.h"

namespace velmora::door {

// A file's permission bits as chmod takes them: "0755".
std::string Octal(mode_t mode);

// Why a folder of ROOT's is not safe to use, or empty when it is (st_uid, st_mode of it).
std::string UnsafeFolderReason(const std::string& what, uid_t owner, mode_t mode, uid_t us);

class RootFolder {
 public:
  RootFolder() = default;
  RootFolder(const RootFolder&) = delete;
  RootFolder& operator=(const RootFolder&) = delete;
  ~RootFolder();

  // Makes ROOT when it is missing, opens and checks it.
  bool Open(const std::string& path, std::string* error);
  bool OpenSessions(std::string* error);
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Removes the empty folders in sessions/ that no live session holds (how many), and counts
  // what the kept ones take.
  int SweepSessions();
  // Bytes the kept sessions' files take, and bytes free for us on ROOT's file system.
  long long usedBytes() const { return usedBytes_; }
  long long FreeBytes() const;

  // A new folder named STAMP-N, owned by `user` when set. When ROOT or sessions/ has gone, they
  // are made again first.
  bool MakeSessionFolder(const std::string& stamp, const std::optional<RunAs>& user,
                         std::string* name, std::string* error);
  // A new descriptor of it, for a connection process to read (-1 on failure).
  int OpenSessionFolder(const std::string& name) const;
  // At the session's end: anything but a regular file of the session's own is removed, the
  // files are handed to the door's own user, and an empty folder goes.
  void CloseSessionFolder(const std::string& name, const std::optional<RunAs>& user);

 private:
  bool Reopen(std::string* error);

  std::string given_;
  std::string path_;
  int fd_ = -1;
  int sessions_ = -1;
  int counter_ = 0;
  long long usedBytes_ = 0;
  std::map<std::string, int> held_;  // live sessions' folders, locked
};

}  // namespace velmora::door
