// What the door does with the privileges it holds: the host key in a ROOT others may reach,
// ROOT's folders, and the connection process's system call filter. Each test works in a
// folder of its own and forks where the code under test ends a process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "door/connection_jail.h"
#include "door/host_key.h"
#include "door/root_folder.h"

namespace velmora::door {
namespace {

namespace fs = std::filesystem;

// A temporary folder that is removed with its contents when the object goes out of scope. It is
// held both by path and by descriptor, because LoadOrMakeHostKey takes both.
class Scratch {
 public:
  Scratch() {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer.
    std::string pattern = (fs::temp_directory_path() / "door-privileges-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~Scratch() {
    ::close(fd_);
    // Removes planted links themselves and not what they point to.
    fs::remove_all(path_);
  }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // A missing file reads as an empty string, so comparing with known content also catches a
  // deleted file.
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/" + name) << text;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Several doors starting at once on an empty ROOT all end up with the one key that won.
TEST(HostKey, DoorsRacingOnOneRootShareOneKey) {
  Scratch root;
  constexpr int kDoors = 8;
  // The first pipe is a starting gate that carries no data; the second brings back one line from
  // each child.
  int go[2];
  int answers[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(answers), 0);
  for (int i = 0; i < kDoors; ++i) {
    // The child closes its copy of the gate's write end, because its read returns only when no
    // process holds that end open. It leaves through _exit so that the Scratch destructor does not
    // delete the folder the others are using.
    if (::fork() == 0) {
      ::close(go[1]);
      char start;
      (void)!::read(go[0], &start, 1);  // all at once, when the pipe closes
      const HostKey key = LoadOrMakeHostKey(root.fd(), root.path());
      // Both prefixes are five characters long, which the parsing below relies on. One short write
      // to a pipe is atomic, so lines from different children do not mix.
      const std::string line = (key.made ? "made " : "read ") + key.fingerprint + key.error + "\n";
      (void)!::write(answers[1], line.data(), line.size());
      ::_exit(0);
    }
  }
  ::close(go[0]);
  ::close(go[1]);
  ::close(answers[1]);
  // Waiting before reading is fine here, as eight short lines fit in the pipe's buffer and no
  // child blocks on its write.
  for (int i = 0; i < kDoors; ++i) {
    ::wait(nullptr);
  }
  std::string all;
  char buffer[4096];
  // Read returns 0 once no write end is open, which is why the parent closed its own copy above.
  for (ssize_t got; (got = ::read(answers[0], buffer, sizeof buffer)) > 0;) {
    all.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(answers[0]);
  std::set<std::string> fingerprints;
  int made = 0;
  for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = all.substr(at, end - at);
    made += line.rfind("made ", 0) == 0;
    // A child that failed puts its error text in the set, so the size check below catches that as
    // well as a second key.
    fingerprints.insert(line.substr(5));
  }
  EXPECT_EQ(made, 1) << all;
  EXPECT_EQ(fingerprints.size(), 1U) << all;
  EXPECT_EQ(fingerprints.begin()->rfind("SHA256:", 0), 0U) << all;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(root.path())) {
    names.insert(entry.path().filename().string());
  }
  // The exact set of names also shows that the doors that lost the race left no temporary files.
  EXPECT_EQ(names, (std::set<std::string>{"host_ed25519", "host_ed25519.pub"}));
  EXPECT_EQ(fs::status(root.path() + "/host_ed25519").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// What sits at the key's name is refused with the reason, and nothing it points to is touched.
TEST(HostKey, RefusesWhatIsNoPrivateKeyFile) {
  // plant prepares the folder and may point at victim, a file in another folder; reason is a part
  // of the error text to expect.
  struct Case {
    const char* what;
    void (*plant)(const Scratch& root, const std::string& victim);
    const char* reason;
  };
  const Case cases[] = {
      {"a key others may read",
       [](const Scratch& root, const std::string&) {
         const HostKey made = LoadOrMakeHostKey(root.fd(), root.path());
         // A failure here leaves only this lambda, and the test goes on to its own checks.
         ASSERT_TRUE(made.error.empty());
         ssh_key_free(made.key);
         ::chmod((root.path() + "/host_ed25519").c_str(), 0644);
       },
       "mode 0644"},
      {"a FIFO",
       [](const Scratch& root, const std::string&) {
         ::mkfifo((root.path() + "/host_ed25519").c_str(), 0600);
       },
       "not a regular file"},
      {"a symbolic link to someone's file",
       [](const Scratch& root, const std::string& victim) {
         ::symlink(victim.c_str(), (root.path() + "/host_ed25519").c_str());
       },
       "symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New folders for each case, so nothing planted earlier carries over.
    Scratch root;
    Scratch elsewhere;
    elsewhere.Write("victim", "theirs\n");
    c.plant(root, elsewhere.path() + "/victim");
    const HostKey key = LoadOrMakeHostKey(root.fd(), root.path());
    EXPECT_EQ(key.key, nullptr);
    EXPECT_NE(key.error.find(c.reason), std::string::npos) << key.error;
    EXPECT_EQ(elsewhere.Read("victim"), "theirs\n");
  }
}

// A link planted where the public half goes is replaced, not written through.
TEST(HostKey, PublicHalfReplacesALinkInItsPlace) {
  Scratch root;
  Scratch elsewhere;
  elsewhere.Write("victim", "theirs\n");
  ASSERT_EQ(::symlink((elsewhere.path() + "/victim").c_str(),
                      (root.path() + "/host_ed25519.pub").c_str()),
            0);
  const HostKey key = LoadOrMakeHostKey(root.fd(), root.path());
  ASSERT_TRUE(key.error.empty()) << key.error;
  ssh_key_free(key.key);
  EXPECT_EQ(elsewhere.Read("victim"), "theirs\n");
  // symlink_status does not follow links, so a link still in place would fail here even if it led
  // to a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root.path() + "/host_ed25519.pub")));
  EXPECT_EQ(root.Read("host_ed25519.pub").rfind("ssh-ed25519 ", 0), 0U);
}

TEST(RootFolder, RefusesFoldersOthersCanChange) {
  struct Case {
    uid_t owner;
    mode_t mode;
    const char* reason;  // empty: usable
  };
  // The checking uid is 1000 in all rows, so its own folders and root's pass while another user's
  // do not. Write permission for group or others is refused, and the sticky bit in 01777 does not
  // excuse it. Owner and mode are passed as plain numbers, so no folders with these owners have to
  // exist.
  const Case cases[] = {
      {1000, S_IFDIR | 0755, ""},
      {0, S_IFDIR | 0755, ""},
      {65534, S_IFDIR | 0755, "belongs to uid 65534"},
      {1000, S_IFDIR | 0777, "mode 0777"},
      {1000, S_IFDIR | 0775, "mode 0775"},
      {1000, S_IFDIR | 01777, "mode 1777"},
      {1000, S_IFREG | 0600, "not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.owner << " " << std::oct << c.mode);
    const std::string reason = UnsafeFolderReason("ROOT", c.owner, c.mode, 1000);
    // An empty reason needs the exact comparison, because searching for an empty string succeeds
    // in any text.
    if (*c.reason == '\0') {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

TEST(RootFolder, SessionsMadeAgainWhenRemovedAndNeverThroughALink) {
  Scratch parent;
  const std::string path = parent.path() + "/root";
  RootFolder root;
  std::string error;
  ASSERT_TRUE(root.Open(path, &error)) << error;
  ASSERT_TRUE(root.OpenSessions(&error)) << error;
  std::string name;
  ASSERT_TRUE(root.MakeSessionFolder("20261225-120000", std::nullopt, &name, &error)) << error;
  EXPECT_EQ(name, "20261225-120000-1");
  root.CloseSessionFolder(name, std::nullopt);  // nothing saved: gone
  EXPECT_FALSE(fs::exists(path + "/sessions/" + name));
  // Takes away ROOT itself while the object is still open on it; the next MakeSessionFolder has to
  // create the whole path again.
  fs::remove_all(path);
  ASSERT_TRUE(root.MakeSessionFolder("20261225-120001", std::nullopt, &name, &error)) << error;
  EXPECT_TRUE(fs::is_directory(path + "/sessions/" + name));

  Scratch other;
  // Rebuilds ROOT with sessions as a link to another folder. Opening ROOT still works, and the
  // refusal comes from OpenSessions.
  fs::remove_all(path);
  fs::create_directory(path);
  fs::create_directory_symlink(other.path(), path + "/sessions");
  RootFolder linked;
  ASSERT_TRUE(linked.Open(path, &error)) << error;
  EXPECT_FALSE(linked.OpenSessions(&error));
  EXPECT_NE(error.find("a link?"), std::string::npos) << error;
}

// At the end of a session only regular files stay; at a start, empty folders no live session
// holds are swept, and a held one stays.
TEST(RootFolder, SessionEndKeepsFilesAndStartSweepsOnlyWhatNoOneHolds) {
  Scratch parent;
  const std::string path = parent.path() + "/root";
  RootFolder root;
  std::string error;
  ASSERT_TRUE(root.Open(path, &error) && root.OpenSessions(&error)) << error;
  std::string saved;
  std::string live;
  ASSERT_TRUE(root.MakeSessionFolder("a", std::nullopt, &saved, &error));
  // Not closed in this test, so root still holds this folder when the second RootFolder sweeps.
  ASSERT_TRUE(root.MakeSessionFolder("b", std::nullopt, &live, &error));
  const std::string folder = path + "/sessions/" + saved;
  std::ofstream(folder + "/VEL_ART.APP") << "answers\r\n";
  // The link's target exists, so only the kind of entry can be the reason for its removal.
  fs::create_symlink("/etc/passwd", folder + "/VEL_CODE.APP");
  root.CloseSessionFolder(saved, std::nullopt);
  EXPECT_TRUE(fs::exists(folder + "/VEL_ART.APP"));
  // exists on the path alone would follow the link and answer for its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/VEL_CODE.APP")));
  // Made directly and not through MakeSessionFolder, so no RootFolder holds it.
  fs::create_directory(path + "/sessions/left-by-a-killed-door");

  RootFolder next;  // a second door on the same ROOT, or the next start
  ASSERT_TRUE(next.Open(path, &error) && next.OpenSessions(&error)) << error;
  // Three folders are present: one has a saved file, one is held by root, and only the third is
  // both empty and unheld.
  EXPECT_EQ(next.SweepSessions(), 1);
  EXPECT_FALSE(fs::exists(path + "/sessions/left-by-a-killed-door"));
  EXPECT_TRUE(fs::exists(path + "/sessions/" + live));
  EXPECT_TRUE(fs::exists(folder));
}

// Runs `body` in a child under the filter; how the child ended.
int UnderFilter(void (*body)()) {
  // Built in the parent on the first call and inherited by each child; building it uses calls,
  // such as memfd_create, that the filter itself does not allow.
  static const SyscallFilter filter = BuildConnectionFilter();
  const pid_t child = ::fork();
  if (child == 0) {
    if (!ApplyConnectionFilter(filter)) {
      ::_exit(99);
    }
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(ConnectionJail, FilterKeepsTheRelayAndRefusesTheRest) {
  struct Case {
    const char* call;
    void (*body)();
  };
  // One call per row, each expected to end its child. If a call were let through, the body would
  // return, or the started program would run, and the child would end without SIGSYS.
  const Case refused[] = {
      {"socket", [] { (void)::socket(AF_INET, SOCK_STREAM, 0); }},
      {"execve", [] { ::execl("/bin/true", "true", nullptr); }},
      {"fork", [] { (void)::fork(); }},
      {"kill", [] { ::kill(1, SIGTERM); }},
      {"socketpair",
       [] {
         int ends[2];
         (void)::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
       }},
      {"getppid (anything not listed)", [] { (void)::getppid(); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.call);
    const int status = UnderFilter(c.body);
    // SIGSYS is the signal with which the filter's kill action ends a process, which sets it apart
    // from a crash or a plain exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "status " << status;
  }
  // What the relay does (memory, writes) goes on; a file opened by name fails quietly.
  const int allowed = UnderFilter([] {
    // This file is normally readable by everyone, so EACCES points to the filter and not to file
    // permissions.
    if (::open("/etc/passwd", O_RDONLY) >= 0 || errno != EACCES) {
      ::_exit(12);
    }
    // One MiB is large enough that glibc normally gets it with mmap, so memory calls are tried as
    // well.
    std::string grown(1 << 20, 'x');
    // A length of zero makes the system call without printing anything. The separate exit codes,
    // 11 here and 12 above, show in the status which step failed.
    if (::write(STDERR_FILENO, grown.data(), 0) != 0) {
      ::_exit(11);
    }
  });
  EXPECT_TRUE(WIFEXITED(allowed) && WEXITSTATUS(allowed) == 0) << "status " << allowed;
}

}  // namespace
}  // namespace velmora::door
