// The demo program on a pseudo-terminal: after every way out (the end, an error line, signals
// from outside, Ctrl-Break, a crash, a suspension) the terminal's modes are exactly what they
// were before, the cursor is shown again, and the exit status is the one the way out implies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/pty_test_support.h"

namespace {

using velmora::NowMs;
using velmora::SameModes;

constexpr int kTimeoutMs = 5000;

class DemoOnPty {
 public:
  // With its own session the pty is the demo's controlling terminal, as under a terminal
  // window. Without, the demo gets a process group of its own in this session: a group whose
  // parent is in another group of the session is not orphaned, so SIGTSTP can stop it.
  explicit DemoOnPty(const std::vector<std::string>& args, bool ownSession = true,
                     const char* term = "xterm-256color") {
    winsize size{30, 100, 0, 0};
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    EXPECT_EQ(tcgetattr(slave_, &before), 0);
    pid_ = fork();
    if (pid_ == 0) {
      velmora::TakeOverPty(master_, slave_, ownSession);
      setenv("TERM", term, 1);
      unsetenv("TMUX");
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(TERMINAL_DEMO_PATH));
      for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
      }
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~DemoOnPty() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  // Reads output until it holds the text, or the time is up.
  bool ReadUntil(std::string_view text) {
    const long long end = NowMs() + kTimeoutMs;
    while (output.find(text) == std::string::npos) {
      if (NowMs() >= end || !Drain(50)) {
        return output.find(text) != std::string::npos;
      }
    }
    return true;
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Signal(int signal) { kill(pid_, signal); }

  // Waits for the demo to end or stop, reading its output meanwhile; the wait status.
  int Wait(bool stopped = false) {
    const long long end = NowMs() + kTimeoutMs;
    int status = 0;
    while (NowMs() < end) {
      const pid_t done = waitpid(pid_, &status, WNOHANG | (stopped ? WUNTRACED : 0));
      if (done == pid_) {
        exited_ = !stopped;
        Drain(0);
        return status;
      }
      Drain(20);
    }
    ADD_FAILURE() << "the demo did not end";
    return -1;
  }

  termios Modes() const { return velmora::ModesOf(slave_); }

  termios before{};
  std::string output;

 private:
  bool Drain(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0) {
      char buffer[8192];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        return false;
      }
      output.append(buffer, static_cast<std::size_t>(n));
      timeoutMs = 0;
    }
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
};

TEST(TerminalSession, EveryWayOutRestoresTheTerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(DemoOnPty&)> act;
    int exitCode;  // -1 when a signal ends it
    int signal;
    std::string outputHas;
    const char* term = "xterm-256color";
  };
  const Case cases[] = {
      {"Esc", {}, [](DemoOnPty& d) { d.Type("\x1b"); }, 0, 0, ""},
      {"error line", {}, [](DemoOnPty& d) { d.Type("e"); }, 5, 0, "Runtime error 5 at demo.\r\n"},
      {"SIGTERM", {}, [](DemoOnPty& d) { d.Signal(SIGTERM); }, -1, SIGTERM, ""},
      {"SIGHUP", {}, [](DemoOnPty& d) { d.Signal(SIGHUP); }, -1, SIGHUP, ""},
      {"SIGINT", {}, [](DemoOnPty& d) { d.Signal(SIGINT); }, -1, SIGINT, ""},
      {"SIGQUIT", {}, [](DemoOnPty& d) { d.Signal(SIGQUIT); }, -1, SIGQUIT, ""},
      {"SIGINT as Ctrl-Break", {"--break"}, [](DemoOnPty& d) { d.Signal(SIGINT); }, 255, 0, "^C"},
      {"Ctrl-C as Ctrl-Break", {"--break"}, [](DemoOnPty& d) { d.Type("\x03"); }, 255, 0, "^C"},
      {"crash", {}, [](DemoOnPty& d) { d.Type("x"); }, -1, SIGABRT, "\x1b[0 q"},
      {"crash on the Linux console",
       {},
       [](DemoOnPty& d) { d.Type("x"); },
       -1,
       SIGABRT,
       "\x1b[?0c",
       "linux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoOnPty demo(c.args, true, c.term);
    ASSERT_TRUE(demo.ReadUntil("terminal demo"));
    EXPECT_FALSE(SameModes(demo.Modes(), demo.before));  // raw mode while the screen is up
    c.act(demo);
    const int status = demo.Wait();
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
    }
    EXPECT_TRUE(SameModes(demo.Modes(), demo.before));
    const std::size_t shown = demo.output.rfind("\x1b[?25h");
    EXPECT_NE(shown, std::string::npos);
    EXPECT_NE(demo.output.find("\x1b[?7h", demo.output.rfind("\x1b[?7l")), std::string::npos);
    if (!c.outputHas.empty()) {
      EXPECT_NE(demo.output.find(c.outputHas), std::string::npos);
    }
  }
}

TEST(TerminalSession, SuspendsAndResumesCleanly) {
  DemoOnPty demo({}, false);
  ASSERT_TRUE(demo.ReadUntil("terminal demo"));
  demo.Signal(SIGTSTP);
  const int stopped = demo.Wait(true);
  EXPECT_TRUE(WIFSTOPPED(stopped)) << stopped;
  EXPECT_TRUE(SameModes(demo.Modes(), demo.before));
  demo.output.clear();
  demo.Signal(SIGCONT);
  ASSERT_TRUE(demo.ReadUntil("terminal demo"));  // drawn again in full
  EXPECT_FALSE(SameModes(demo.Modes(), demo.before));
  demo.Type("\x1b");
  const int status = demo.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(SameModes(demo.Modes(), demo.before));
}

TEST(TerminalSession, RefusesToRunWithoutATerminal) {
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(errors[1], 2);
    execl(TERMINAL_DEMO_PATH, TERMINAL_DEMO_PATH, nullptr);
    _exit(127);
  }
  close(errors[1]);
  std::string message;
  char buffer[512];
  ssize_t n;
  while ((n = read(errors[0], buffer, sizeof buffer)) > 0) {
    message.append(buffer, static_cast<std::size_t>(n));
  }
  close(errors[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_NE(message.find("terminal"), std::string::npos);
}

}  // namespace
