// The real host on a real directory: saves replace the target only when complete, every failing
// step reports DOS's number and leaves the earlier file and no temporary behind, a read-only
// target is refused to an ordinary user, the earlier file's rights, links and name survive, a
// killed save's leftovers go, a file-size limit is a failed write, and the disk figures come from
// the system.
#include "platform/host/real_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

TEST_F(RealHostTest, RemovesOnlyTheTemporaryFilesOfSavesWhoseProcessIsGone) {
  const pid_t gone = ::fork();
  if (gone == 0) {
    ::_exit(0);
  }
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(::getpid());

  const std::vector<std::string> removed = {
      ".VEL_ART.APP." + dead + ".0.tmp",
      ".VEL_CODE.APP." + dead + ".12.tmp",
  };
  std::vector<std::string> kept = {
      ".VEL_ART.APP." + alive + ".7.tmp",  // a save still running
      ".VEL_ART.APP.1.0.tmp",              // another user's process: alive too
      "VEL_ART.APP." + dead + ".0.tmp",    // not hidden
      ".VEL_ART.APP." + dead + ".0.tmp~",  // not the pattern's end
      ".VEL_ART.APP." + dead + ".tmp",     // no serial
      "." + dead + ".0.tmp",               // no name
      ".VEL_ART.APP.x" + dead + ".0.tmp",  // not a number
      "VEL_ART.APP",
  };
  for (const std::string& name : removed) {
    std::ofstream(name) << "half a file";
  }
  for (const std::string& name : kept) {
    std::ofstream(name) << "someone's";
  }
  // A link of that name is left, and so is what it names; and so is a directory.
  const std::string link = ".VEL_DIST.APP." + dead + ".0.tmp";
  fs::create_symlink("VEL_ART.APP", link);
  const std::string folder = ".ANSI_REQ.VEL." + dead + ".0.tmp";
  fs::create_directory(folder);
  kept.insert(kept.end(), {link, folder});
  if (::geteuid() == 0) {
    const std::string others = ".VGARIP_R.VEL." + dead + ".0.tmp";  // another user's file
    std::ofstream(others) << "theirs";
    ASSERT_EQ(::chown(others.c_str(), 4321, 4321), 0);
    kept.push_back(others);
  }

  RealHost host;
  ASSERT_EQ(Save(host.File(), "VEL_ART.APP", {"later\r\n"}), 0);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Entries(), kept);
  EXPECT_EQ(Slurp("VEL_ART.APP"), "later\r\n");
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
