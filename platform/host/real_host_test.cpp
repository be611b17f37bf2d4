// The real host on a real directory: saves replace the target only when complete, every failing
// step reports DOS's number and leaves the earlier file and no temporary behind, a read-only
// target is refused to an ordinary user, and the disk and version figures come from the system.
#include "platform/host/real_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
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

TEST(RealHost, ReportsTheCurrentDiskAndTheKernel) {
  RealHost host;
  const DiskFigures disk = host.CurrentDisk();
  EXPECT_GT(disk.totalBytes, 0);
  EXPECT_GE(disk.freeBytes, 0);
  EXPECT_LE(disk.freeBytes, disk.totalBytes);

  utsname names{};
  ASSERT_EQ(::uname(&names), 0);
  const HostVersion version = host.Version();
  EXPECT_EQ(version.name, names.sysname);
  EXPECT_EQ(version.major, std::atoi(names.release));
  EXPECT_GT(version.major, 0);
}

}  // namespace
}  // namespace velmora
