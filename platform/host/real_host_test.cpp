// The real host on a real directory: saves replace the target only when complete, every failing
// step reports DOS's number and leaves the earlier file and no temporary behind, a read-only
// target is refused to an ordinary user and one without a write bit to root too, the earlier
// file's rights, attributes, links and name survive, another user's file in a shared folder is
// written in place, a killed save's leftovers go and nothing else does, a file-size limit is a
// failed write, and the disk figures come from the system.
#include "platform/host/real_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/failing_file_calls.h"
#include "platform/host/ordinary_user.h"
#include "platform/host/scratch_directory.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class RealHostTest : public InScratchDirectory {
 protected:
  // A save as the programs make one: create, one write per line, close. The first failing
  // step's number, or 0.
  static int Save(OutputFile& file, std::string_view name, const std::vector<std::string>& lines) {
    if (const int error = file.Create(name)) {
      return error;
    }
    for (const std::string& line : lines) {
      if (const int error = file.Write(Bytes(line))) {
        return error;
      }
    }
    return file.Close();
  }
};

TEST_F(RealHostTest, ReplacesTheTargetOnlyWhenTheFileIsClosed) {
  RealHost host;
  OutputFile& file = host.File();
  ASSERT_EQ(Save(file, "VEL_ART.APP", {"old\r\n"}), 0);
  EXPECT_EQ(Slurp("VEL_ART.APP"), "old\r\n");

  ASSERT_EQ(file.Create("VEL_ART.APP"), 0);
  ASSERT_EQ(file.Write(Bytes("new line\r\n")), 0);
  ASSERT_EQ(file.Write(Bytes("\xAB\xAC\xFD\r\n")), 0);
  EXPECT_EQ(Slurp("VEL_ART.APP"), "old\r\n") << "the target changes only at Close";
  EXPECT_EQ(Entries().size(), 2u) << "the temporary file sits beside the target";
  ASSERT_EQ(file.Close(), 0);

  EXPECT_EQ(Slurp("VEL_ART.APP"), "new line\r\n\xAB\xAC\xFD\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"VEL_ART.APP"});
  struct stat status {};
  ASSERT_EQ(::stat("VEL_ART.APP", &status), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "an ordinary new file, not a private one";
}

TEST_F(RealHostTest, PartialAndInterruptedWritesStillWriteEverything) {
  FailingCalls calls;
  calls.chunk = 3;
  calls.interruptions = 2;
  RealHost host(calls);
  ASSERT_EQ(Save(host.File(), "VEL_CODE.APP", {"handle/nick - someone\r\n", "\r\n"}), 0);
  EXPECT_EQ(Slurp("VEL_CODE.APP"), "handle/nick - someone\r\n\r\n");
}

TEST_F(RealHostTest, AFailingStepReportsDosNumbersAndKeepsTheEarlierFile) {
  struct Case {
    std::string failing;
    int error;
    int failingWrite;
    ssize_t writeResult;
    int dos;
  };
  const Case cases[] = {
      {"open", EACCES, 1, -1, 5},    {"open", EPERM, 1, -1, 5},     {"open", EROFS, 1, -1, 150},
      {"open", ENOENT, 1, -1, 3},    {"open", ENOTDIR, 1, -1, 3},   {"open", EMFILE, 1, -1, 4},
      {"open", ENFILE, 1, -1, 4},    {"open", ENOSPC, 1, -1, 101},  {"write", ENOSPC, 1, -1, 101},
      {"write", ENOSPC, 2, -1, 101}, {"write", EDQUOT, 2, -1, 101}, {"write", EIO, 2, -1, 101},
      {"write", EBADF, 2, -1, 101},  {"write", 0, 2, 0, 101},       {"sync", EIO, 1, -1, 101},
      {"sync", ENOSPC, 1, -1, 101},  {"close", EIO, 1, -1, 101},    {"close", EDQUOT, 1, -1, 101},
      {"rename", EACCES, 1, -1, 5},  {"rename", EROFS, 1, -1, 150}, {"rename", EBUSY, 1, -1, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing + " errno " + std::to_string(c.error) + " at write " +
                 std::to_string(c.failingWrite));
    {
      RealHost good;
      ASSERT_EQ(Save(good.File(), "VEL_DIST.APP", {"earlier\r\n"}), 0);
    }
    FailingCalls calls;
    calls.failing = c.failing;
    calls.error = c.error;
    calls.failingWrite = c.failingWrite;
    calls.writeResult = c.writeResult;
    RealHost host(calls);
    EXPECT_EQ(Save(host.File(), "VEL_DIST.APP", {"first\r\n", "second\r\n", "third\r\n"}), c.dos);
    EXPECT_EQ(Slurp("VEL_DIST.APP"), "earlier\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"VEL_DIST.APP"});

    calls.failing.clear();  // the same file object saves again once the fault is gone
    EXPECT_EQ(Save(host.File(), "VEL_DIST.APP", {"later\r\n"}), 0);
    EXPECT_EQ(Slurp("VEL_DIST.APP"), "later\r\n");
  }
}

TEST_F(RealHostTest, AnUnfinishedSaveLeavesNoTemporaryFile) {
  {
    RealHost host;
    ASSERT_EQ(host.File().Create("VEL_ART.APP"), 0);
    ASSERT_EQ(host.File().Write(Bytes("half")), 0);
  }
  EXPECT_TRUE(Entries().empty());
}

// Root may write any file, so the check runs in a child that has become an ordinary user; the
// child first proves that it really cannot open the target for writing.
TEST_F(RealHostTest, AReadOnlyTargetOrDirectoryIsRefusedToAnOrdinaryUser) {
  struct Case {
    const char* name;
    bool readOnlyFile;  // else: a new file in a read-only directory
  };
  const Case cases[] = {{"VEL_ART.APP", true}, {"VEL_CODE.APP", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path place = directory_ / (c.readOnlyFile ? "open" : "closed");
    fs::create_directory(place);
    if (c.readOnlyFile) {
      std::ofstream(place / c.name) << "earlier\r\n";
      fs::permissions(place / c.name,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      fs::permissions(place, fs::perms::all);
    } else {
      fs::permissions(place, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    }
    fs::permissions(directory_, fs::perms::owner_all | fs::perms::others_exec);

    const int result = RunAsOrdinaryUser([&] {
      if (::chdir(place.c_str()) != 0) {
        return 201;
      }
      const char* probe = c.readOnlyFile ? c.name : "probe";
      if (::open(probe, O_WRONLY | O_CREAT, 0666) >= 0 || errno != EACCES) {
        return 202;  // the user can write after all: the test would prove nothing
      }
      RealHost host;
      return host.File().Create(c.name);
    });
    EXPECT_EQ(result, 5);
    if (c.readOnlyFile) {
      EXPECT_EQ(Slurp(place / c.name), "earlier\r\n");
      EXPECT_EQ(Entries(place), std::vector<std::string>{c.name});
    } else {
      EXPECT_TRUE(Entries(place).empty());
    }
  }
}

TEST_F(RealHostTest, KeepsTheEarlierFilesModeAndOwner) {
  // As an ordinary user: the mode, whatever the umask would give a new file.
  const fs::path place = directory_ / "user";
  fs::create_directory(place);
  fs::permissions(place, fs::perms::all);
  fs::permissions(directory_, fs::perms::owner_all | fs::perms::others_exec);
  for (const mode_t mode : {0600, 0640, 0604, 0660, 0700}) {
    SCOPED_TRACE(mode);
    const int result = RunAsOrdinaryUser([&] {
      ::umask(022);
      const std::string name = (place / "VEL_ART.APP").string();
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || ::fchmod(fd, mode) != 0 || ::close(fd) != 0 || ::chdir(place.c_str()) != 0) {
        return 201;
      }
      RealHost host;
      return Save(host.File(), "VEL_ART.APP", {"name, email, phone\r\n"});
    });
    ASSERT_EQ(result, 0);
    struct stat status {};
    ASSERT_EQ(::stat((place / "VEL_ART.APP").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_EQ(Slurp(place / "VEL_ART.APP"), "name, email, phone\r\n");
    EXPECT_EQ(Entries(place), std::vector<std::string>{"VEL_ART.APP"});
  }

  // As root, who may set them: the owner and group too.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "the owner is kept only where the process may set it";
  }
  std::ofstream("VEL_CODE.APP") << "earlier\r\n";
  ASSERT_EQ(::chown("VEL_CODE.APP", 4321, 8765), 0);
  ASSERT_EQ(::chmod("VEL_CODE.APP", 0640), 0);
  RealHost host;
  ASSERT_EQ(Save(host.File(), "VEL_CODE.APP", {"later\r\n"}), 0);
  struct stat status {};
  ASSERT_EQ(::stat("VEL_CODE.APP", &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 8765u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(RealHostTest, ASymbolicLinkSavesIntoTheFileItNamesInItsOwnDirectory) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it holds
    std::string file;                                        // the file the save writes
    std::string directory;                                   // the one synced and searched
    bool earlier;
  };
  const std::string absolute = (directory_ / "data/real.app").string();
  const Case cases[] = {
      {"relative", {{"VEL_ART.APP", "data/real.app"}}, "data/real.app", "data/", true},
      {"absolute",
       {{"VEL_ART.APP", absolute}},
       "data/real.app",
       (directory_ / "data/").string(),
       true},
      {"a chain, each link read from its own directory",
       {{"VEL_ART.APP", "data/inner.lnk"}, {"data/inner.lnk", "real.app"}},
       "data/real.app",
       "data/",
       true},
      {"dangling: the file it names is made",
       {{"VEL_ART.APP", "data/new.app"}},
       "data/new.app",
       "data/",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(directory_)) {
      fs::remove_all(entry.path());
    }
    fs::create_directory("data");
    if (c.earlier) {
      std::ofstream(c.file) << "earlier\r\n";
      fs::permissions(c.file, fs::perms::owner_read | fs::perms::owner_write);
    }
    for (const auto& [link, holds] : c.links) {
      fs::create_symlink(holds, link);
    }
    FailingCalls calls;
    RealHost host(calls);
    ASSERT_EQ(Save(host.File(), "VEL_ART.APP", {"later\r\n"}), 0);
    EXPECT_TRUE(fs::is_symlink("VEL_ART.APP"));
    EXPECT_EQ(Slurp(c.file), "later\r\n");
    EXPECT_EQ(calls.syncedDirectories, std::vector<std::string>{c.directory});
    if (c.earlier) {
      EXPECT_EQ(fs::status(c.file).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
    }
    for (const std::string& name : Entries("data")) {
      EXPECT_NE(name.front(), '.') << name << " left behind";
    }
  }
}

TEST_F(RealHostTest, AHardLinkedTargetIsWrittenInPlaceAndStaysOneFile) {
  std::ofstream("VEL_DIST.APP") << "earlier\r\n";
  fs::create_hard_link("VEL_DIST.APP", "kept.app");
  const auto inode = [](const char* name) {
    struct stat status {};
    EXPECT_EQ(::stat(name, &status), 0);
    return std::pair(status.st_ino, status.st_nlink);
  };
  const auto before = inode("VEL_DIST.APP");
  RealHost host;
  ASSERT_EQ(Save(host.File(), "VEL_DIST.APP", {"later\r\n", "and more\r\n"}), 0);
  EXPECT_EQ(inode("VEL_DIST.APP"), before);
  EXPECT_EQ(inode("kept.app"), before);
  EXPECT_EQ(Slurp("kept.app"), "later\r\nand more\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"VEL_DIST.APP", "kept.app"}));
}

// In place, a failure still reports its number; the earlier file is then cut short.
TEST_F(RealHostTest, AReadOnlyDirectoryWritesItsWritableFilesInPlace) {
  const fs::path place = directory_ / "closed";
  fs::create_directory(place);
  std::ofstream(place / "VEL_ART.APP") << "earlier\r\n";
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((place / "VEL_ART.APP").c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chmod((place / "VEL_ART.APP").c_str(), 0600), 0);
  fs::permissions(place, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  if (::geteuid() != 0) {
    fs::permissions(place, fs::perms::owner_write, fs::perm_options::remove);
  }
  fs::permissions(directory_, fs::perms::owner_all | fs::perms::others_exec);

  struct Case {
    const char* failing;
    int error;
    int dos;
    std::string after;
  };
  const Case cases[] = {
      {"", 0, 0, "first\r\nsecond\r\n"},
      {"write", ENOSPC, 101, "first\r\n"},
      {"sync", EIO, 101, "first\r\nsecond\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    const int result = RunAsOrdinaryUser([&] {
      if (::chdir(place.c_str()) != 0) {
        return 201;
      }
      if (::open("probe", O_WRONLY | O_CREAT, 0666) >= 0 || errno != EACCES) {
        return 202;  // the directory takes new files after all: the test would prove nothing
      }
      FailingCalls calls;
      calls.failing = c.failing;
      calls.error = c.error;
      calls.failingWrite = 2;
      RealHost host(calls);
      return Save(host.File(), "VEL_ART.APP", {"first\r\n", "second\r\n"});
    });
    EXPECT_EQ(result, c.dos);
    EXPECT_EQ(Slurp(place / "VEL_ART.APP"), c.after);
    EXPECT_EQ(Entries(place), std::vector<std::string>{"VEL_ART.APP"});
  }
}

// What a killed save of a file leaves goes with the next save of that file; files of other
// names, and names that only look like ours, stay, whatever process their numbers name.
TEST_F(RealHostTest, RemovesOnlyTheLeftoversOfKilledSavesOfTheSameFile) {
  const pid_t gone = ::fork();
  if (gone == 0) {
    ::_exit(0);
  }
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(::getpid());

  const std::vector<std::string> artLeftovers = {
      ".VEL_ART.APP." + dead + ".0.tmp",
      ".VEL_ART.APP." + dead + ".12.tmp",
  };
  const std::string codeLeftover = ".VEL_CODE.APP." + dead + ".3.tmp";
  std::vector<std::string> kept = {
      // A user's own temporary files in the same shape, numbers of dead processes and all.
      ".notes." + dead + ".1.tmp",
      ".thesis.tex." + dead + ".0.tmp",
      ".VEL_ART.APP.bak." + dead + ".0.tmp",
      ".vel_art.app." + dead + ".0.tmp",  // another name on a case-sensitive disk
      "..VEL_ART.APP." + dead + ".0.tmp",
      // Our name, but numbers we never write.
      ".VEL_ART.APP.0" + dead + ".0.tmp",
      ".VEL_ART.APP." + dead + ".00.tmp",
      ".VEL_ART.APP." + dead + ".+1.tmp",
      ".VEL_ART.APP." + dead + ".0.0.tmp",
      ".VEL_ART.APP." + dead + ".tmp",
      ".VEL_ART.APP.." + dead + ".0.tmp",
      ".VEL_ART.APP.x" + dead + ".0.tmp",
      ".VEL_ART.APP." + dead + ".0.tmp~",
      "VEL_ART.APP." + dead + ".0.tmp",
      // Our exact names, but a save still running.
      ".VEL_ART.APP." + alive + ".7.tmp",
      ".VEL_ART.APP.1.0.tmp",  // init's, or another user's process: alive too
      "VEL_CODE.APP",
  };
  for (const std::string& name : artLeftovers) {
    std::ofstream(name) << "half a file";
  }
  std::ofstream(codeLeftover) << "half a file";
  std::ofstream("VEL_CODE.APP") << "earlier\r\n";
  for (const std::string& name : kept) {
    std::ofstream(name) << "someone's";
  }
  // A link of our exact name is left, and so is what it names; and so is a directory.
  const std::string link = ".VEL_ART.APP." + dead + ".1.tmp";
  fs::create_symlink("VEL_CODE.APP", link);
  const std::string folder = ".VEL_ART.APP." + dead + ".2.tmp";
  fs::create_directory(folder);
  kept.insert(kept.end(), {link, folder});
  if (::geteuid() == 0) {
    const std::string others = ".VEL_ART.APP." + dead + ".5.tmp";  // another user's file
    std::ofstream(others) << "theirs";
    ASSERT_EQ(::chown(others.c_str(), 4321, 4321), 0);
    kept.push_back(others);
  }

  RealHost host;
  ASSERT_EQ(Save(host.File(), "VEL_ART.APP", {"later\r\n"}), 0);
  kept.push_back("VEL_ART.APP");
  std::vector<std::string> expected = kept;
  expected.push_back(codeLeftover);  // left for a save of its own file
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(Slurp("VEL_ART.APP"), "later\r\n");

  ASSERT_EQ(Save(host.File(), "VEL_CODE.APP", {"later\r\n"}), 0);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Entries(), kept);
}

// /tmp and other shared folders are sticky: nobody may rename over another user's file there,
// and only root may give a file another owner. A world-writable file of someone else's is
// saved into in place, so it keeps its owner, mode and inode.
TEST_F(RealHostTest, AnotherUsersFileInAStickyFolderIsWrittenInPlace) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "two users are needed: the test runs as root";
  }
  constexpr uid_t kOwner = 4321;
  const fs::path shared = directory_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  fs::permissions(directory_, fs::perms::owner_all | fs::perms::others_exec);
  const fs::path file = shared / "VEL_ART.APP";
  std::ofstream(file) << "earlier\r\n";
  ASSERT_EQ(::chown(file.c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  const int result = RunAsOrdinaryUser([&] {
    if (::chdir(shared.c_str()) != 0) {
      return 201;
    }
    std::ofstream("probe") << "x";
    const bool refused = ::rename("probe", "VEL_ART.APP") != 0 && errno == EPERM;
    ::unlink("probe");
    if (!refused) {
      return 202;  // the folder lets the rename through: the test would prove nothing
    }
    RealHost host;
    return Save(host.File(), "VEL_ART.APP", {"first\r\n", "second\r\n"});
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Slurp(file), "first\r\nsecond\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, kOwner);
  EXPECT_EQ(after.st_gid, kOwner);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(Entries(shared), std::vector<std::string>{"VEL_ART.APP"});
}

// The extended attributes a file has, as name=value lines.
std::string Attributes(const char* path) {
  std::string names(4096, '\0');
  const ssize_t listed = ::listxattr(path, names.data(), names.size());
  if (listed < 0) {
    return "(none: " + std::to_string(errno) + ")";
  }
  names.resize(static_cast<std::size_t>(listed));
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    std::string value(4096, '\0');
    const ssize_t length = ::getxattr(path, name, value.data(), value.size());
    value.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    lines.push_back(std::string(name) + "=" + testing::PrintToString(value));
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

// A replaced file is a new inode: it must be given the earlier one's extended attributes and
// ACL (stored as one), or the save would quietly take them away.
TEST_F(RealHostTest, KeepsTheEarlierFilesExtendedAttributesAndAcl) {
  std::ofstream("VEL_DIST.APP") << "earlier\r\n";
  ASSERT_EQ(::chmod("VEL_DIST.APP", 0640), 0);
  const std::string tag = "sent to the group";
  if (::setxattr("VEL_DIST.APP", "user.velmora.note", tag.data(), tag.size(), 0) != 0) {
    GTEST_SKIP() << "no user attributes on this disk: " << std::strerror(errno);
  }
  // The ACL "user::rw-, user:4321:rw-, group::r--, mask::rw-, other::---" in the kernel's
  // binary form: a version, then (tag, permissions, id) for each entry.
  struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  const std::uint32_t version = 2;
  const AclEntry entries[] = {
      {0x01, 6, kNoId}, {0x02, 6, 4321}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId},
  };
  std::string acl(reinterpret_cast<const char*>(&version), sizeof version);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  const bool withAcl =
      ::setxattr("VEL_DIST.APP", "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const std::string before = Attributes("VEL_DIST.APP");
  struct stat earlier {};
  ASSERT_EQ(::stat("VEL_DIST.APP", &earlier), 0);

  RealHost host;
  ASSERT_EQ(Save(host.File(), "VEL_DIST.APP", {"later\r\n"}), 0);
  EXPECT_EQ(Slurp("VEL_DIST.APP"), "later\r\n");
  EXPECT_EQ(Attributes("VEL_DIST.APP"), before);
  EXPECT_NE(before.find("user.velmora.note"), std::string::npos);
  EXPECT_EQ(before.find("posix_acl_access") != std::string::npos, withAcl);
  struct stat later {};
  ASSERT_EQ(::stat("VEL_DIST.APP", &later), 0);
  EXPECT_NE(later.st_ino, earlier.st_ino) << "still replaced whole, not written in place";
  EXPECT_EQ(later.st_mode & 07777, earlier.st_mode & 07777);
  EXPECT_EQ(Entries(), std::vector<std::string>{"VEL_DIST.APP"});
}

// A file without a write bit is DOS's read-only file: refused with error 5 whoever saves, root
// too, who could write it.
TEST_F(RealHostTest, AFileWithoutAWriteBitIsReadOnlyForEveryUser) {
  for (const mode_t mode : {0444, 0400, 0555, 0000}) {
    SCOPED_TRACE(mode);
    std::ofstream("VEL_CODE.APP") << "earlier\r\n";
    ASSERT_EQ(::chmod("VEL_CODE.APP", mode), 0);
    RealHost host;
    EXPECT_EQ(Save(host.File(), "VEL_CODE.APP", {"later\r\n"}), 5);
    ASSERT_EQ(::chmod("VEL_CODE.APP", 0600), 0);
    EXPECT_EQ(Slurp("VEL_CODE.APP"), "earlier\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"VEL_CODE.APP"});
    fs::remove("VEL_CODE.APP");
  }
}

TEST_F(RealHostTest, SyncsTheDirectoryOnceTheNewNameIsIn) {
  FailingCalls calls;
  RealHost host(calls);
  ASSERT_EQ(Save(host.File(), "CODE_REQ.VEL", {"request\r\n"}), 0);
  EXPECT_EQ(calls.syncedDirectories, std::vector<std::string>{"."});

  // The new file stands, but a save that cannot promise its name is on the disk says so.
  calls.failing = "syncdir";
  calls.error = EIO;
  EXPECT_EQ(Save(host.File(), "CODE_REQ.VEL", {"again\r\n"}), 101);
  EXPECT_EQ(Slurp("CODE_REQ.VEL"), "again\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"CODE_REQ.VEL"});
}

// Without the host's care the limit's signal would end the process midway through the save.
TEST_F(RealHostTest, AFileSizeLimitIsAFailedWriteWithError101) {
  std::ofstream("ANSI_REQ.VEL") << "earlier\r\n";
  const std::string line(100, 'x');
  const int result = RunInChild([&] {
    const rlimit limit{300, 300};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return 201;
    }
    RealHost host;
    return Save(host.File(), "ANSI_REQ.VEL", {line, line, line, line});
  });
  EXPECT_EQ(result, 101);
  EXPECT_EQ(Slurp("ANSI_REQ.VEL"), "earlier\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"ANSI_REQ.VEL"});
}

TEST(RealHost, ReportsTheCurrentDiskAndAFixedDosVersion) {
  RealHost host;
  const DiskFigures disk = host.CurrentDisk();
  EXPECT_GT(disk.totalBytes, 0);
  EXPECT_GE(disk.freeBytes, 0);
  EXPECT_LE(disk.freeBytes, disk.totalBytes);
  EXPECT_EQ(host.Version().major, 6);
}

}  // namespace
}  // namespace velmora
