// The demo program on a pseudo-terminal: after every way out (the end, an error line, every
// signal whose default action ends a process, Ctrl-Break, a crash, a suspension) the
// terminal's modes are exactly what they were before, the cursor is shown again, the keyboard
// protocol, xterm's Alt mode and the paste markers are given back, and the exit status is the
// one the way out implies. Also: what the input side reads (split keys on a remote terminal,
// 8-bit text in the locale's character set) and the refusal of a terminal that cannot draw.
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

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/pty_test_support.h"

namespace {

using velmora::NowMs;
using velmora::SameModes;
using Environment = std::vector<std::pair<std::string, std::string>>;

constexpr int kTimeoutMs = 5000;

class DemoOnPty {
 public:
  // With its own session the pty is the demo's controlling terminal, as under a terminal
  // window. Without, the demo gets a process group of its own in this session: a group whose
  // parent is in another group of the session is not orphaned, so SIGTSTP can stop it.
  explicit DemoOnPty(const std::vector<std::string>& args, bool ownSession = true,
                     const char* term = "xterm-256color", const Environment& environment = {}) {
    winsize size{30, 100, 0, 0};
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    EXPECT_EQ(tcgetattr(slave_, &before), 0);
    pid_ = fork();
    if (pid_ == 0) {
      velmora::TakeOverPty(master_, slave_, ownSession);
      if (term != nullptr) {
        setenv("TERM", term, 1);
      } else {
        unsetenv("TERM");
      }
      for (const char* name : {"TMUX", "STY", "SSH_TTY", "SSH_CONNECTION", "ESCDELAY"}) {
        unsetenv(name);
      }
      for (const auto& [name, value] : environment) {
        setenv(name.c_str(), value.c_str(), 1);
      }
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

  // Typed bytes with a pause after each piece, as a slow link delivers them.
  void TypeApart(const std::vector<std::string_view>& pieces, int pauseMs) {
    for (const std::string_view piece : pieces) {
      Type(piece);
      const timespec pause{0, pauseMs * 1'000'000L};
      nanosleep(&pause, nullptr);
    }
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
  // What is still in the terminal's input, for the program that reads it next.
  std::string Unread() {
    std::string unread;
    pollfd p{slave_, POLLIN, 0};
    char buffer[256];
    while (poll(&p, 1, 0) > 0) {
      const ssize_t n = read(slave_, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      unread.append(buffer, static_cast<std::size_t>(n));
    }
    return unread;
  }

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

// What the demo sent after the first occurrence of `from`.
std::string After(const std::string& output, std::string_view from) {
  const std::size_t at = output.find(from);
  return at == std::string::npos ? std::string() : output.substr(at + from.size());
}

// The terminal's answers to the start-up queries: the keyboard protocol is there, then the
// device attributes.
constexpr std::string_view kProtocolReply = "\x1b[?0u\x1b[?62;c";
constexpr std::string_view kProtocolPush = "\x1b[>1u";
constexpr std::string_view kMetaOn = "\x1b[?1036h";
constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";

TEST(TerminalSession, EveryWayOutRestoresTheTerminal) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::function<void(DemoOnPty&)> act;
    int exitCode;  // -1 when a signal ends it
    int signal;
    std::string outputHas;
    const char* term = "xterm-256color";
    std::string_view reply = kProtocolReply;
  };
  std::vector<Case> cases = {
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
      // Ignored: the program goes on, and ends as usual.
      {"SIGPIPE",
       {},
       [](DemoOnPty& d) {
         d.Signal(SIGPIPE);
         d.Type("\x1b");
       },
       0,
       0,
       ""},
  };
  // Every other signal whose default action ends a process ends the demo by that signal, the
  // terminal given back first.
  for (const int signal :
       {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN,
        SIGRTMAX, SIGILL, SIGTRAP, SIGSYS, SIGSEGV, SIGBUS, SIGFPE}) {
    cases.push_back(
        {std::string("signal ") +
             (sigabbrev_np(signal) != nullptr ? sigabbrev_np(signal) : std::to_string(signal)),
         {},
         [signal](DemoOnPty& d) { d.Signal(signal); },
         -1,
         signal,
         ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoOnPty demo(c.args, true, c.term);
    ASSERT_TRUE(demo.ReadUntil("terminal demo"));
    EXPECT_FALSE(SameModes(demo.Modes(), demo.before));  // raw mode while the screen is up
    const bool console = std::string_view(c.term) == "linux";
    demo.Type(c.reply);
    ASSERT_TRUE(demo.ReadUntil(kProtocolPush));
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
    EXPECT_NE(After(demo.output, kProtocolPush).find("\x1b[<u"), std::string::npos);
    EXPECT_NE(After(demo.output, kPasteOn).find(kPasteOff), std::string::npos);
    if (console) {
      EXPECT_EQ(demo.output.find(kMetaOn), std::string::npos);  // the console knows no such mode
    } else {
      EXPECT_NE(After(demo.output, kMetaOn).find("\x1b[?1036l"), std::string::npos);
    }
  }
}

// Once the program reads no more keys (its closing screen), what is typed stays in the terminal
// for the shell, typed in the shell's own encoding (the keyboard protocol popped); Ctrl-C still
// ends a program that takes it as Ctrl-Break, and empties what was typed ahead, as the PC did.
TEST(TerminalSession, LeavesWhatIsTypedAfterTheLastReadForTheShell) {
  struct Case {
    std::vector<std::string> args;
    std::string_view typed;
    int exitCode;
    std::string_view unread;
  };
  const Case cases[] = {
      {{}, "echo LEFTOVER\r", 0, "echo LEFTOVER\r"},
      {{}, "echo LEFTOVER\r\x03", 0, "echo LEFTOVER\r\x03"},  // Ctrl-Break is off
      {{"--break"}, "echo LEFTOVER\r", 0, "echo LEFTOVER\r"},
      {{"--break"}, "echo LEFTOVER\r\x03", 255, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + testing::PrintToString(std::string(c.typed)));
    DemoOnPty demo(c.args);
    ASSERT_TRUE(demo.ReadUntil("terminal demo"));
    demo.Type(kProtocolReply);
    ASSERT_TRUE(demo.ReadUntil(kProtocolPush));
    demo.Type("q");
    ASSERT_TRUE(demo.ReadUntil("closing"));
    ASSERT_TRUE(demo.ReadUntil("\x1b[<u"));  // the protocol popped as the input is left
    demo.Type(c.typed);
    const int status = demo.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
    EXPECT_EQ(demo.output.find("^C") != std::string::npos, c.exitCode == 255);
    EXPECT_TRUE(SameModes(demo.Modes(), demo.before));
    EXPECT_EQ(demo.Unread(), c.unread);
  }
}

TEST(TerminalSession, RuntimeErrorLineGoesBelowTheScreen) {
  DemoOnPty demo({});
  ASSERT_TRUE(demo.ReadUntil("terminal demo"));
  demo.Type("e");  // the demo's cursor is on row 20
  const int status = demo.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
  const std::string tail = After(demo.output, "\x1b[25;1H\r\n");
  EXPECT_NE(tail.find("Runtime error 5 at demo.\r\n"), std::string::npos) << tail;
}

TEST(TerminalSession, LeavesXtermsAltModeOnWhenItWasOn) {
  DemoOnPty demo({});
  ASSERT_TRUE(demo.ReadUntil("terminal demo"));
  EXPECT_NE(demo.output.find("\x1b[?1036$p"), std::string::npos);  // asked before setting it
  demo.Type("\x1b[?1036;1$y\x1b[?62;c");
  demo.Type("x");  // the crash path too
  const int status = demo.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  EXPECT_EQ(After(demo.output, kMetaOn).find("\x1b[?1036l"), std::string::npos);
}

TEST(TerminalSession, WaitsForSplitKeysOnARemoteTerminal) {
  // A Down arrow whose bytes arrive 80 ms apart: one key over SSH, three on this machine, and
  // ESCDELAY wins over both.
  struct Case {
    const char* name;
    Environment environment;
    bool arrow;
  };
  const Case cases[] = {
      {"over SSH", {{"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}}, true},
      {"SSH_TTY", {{"SSH_TTY", "/dev/pts/9"}}, true},
      {"local", {}, false},
      {"ESCDELAY", {{"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}, {"ESCDELAY", "20"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoOnPty demo({}, true, "xterm-256color", c.environment);
    ASSERT_TRUE(demo.ReadUntil("terminal demo"));
    demo.TypeApart({"\x1b", "[", "B"}, 80);
    if (c.arrow) {
      EXPECT_TRUE(demo.ReadUntil("0,80"));
      demo.Type("\x1b");
    }
    // Read as Esc, the first byte ends the demo.
    const int status = demo.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(demo.output.find("0,80") != std::string::npos, c.arrow);
  }
}

TEST(TerminalSession, ReadsTypedBytesInTheLocalesCharacterSet) {
  // A Latin-1 terminal types e acute as E9: CP437's 130, in the C locale and in a Latin-1 one.
  std::vector<Environment> environments = {{{"LC_ALL", "C"}}};
  std::string scratch = (std::filesystem::temp_directory_path() / "locale-XXXXXX").string();
  if (mkdtemp(scratch.data()) != nullptr) {
    const std::string make =
        "localedef -i en_US -f ISO-8859-1 " + scratch + "/en_US.ISO-8859-1 >/dev/null 2>&1";
    if (std::system(make.c_str()) == 0) {
      environments.push_back({{"LOCPATH", scratch}, {"LC_ALL", "en_US.ISO-8859-1"}});
    } else {
      ADD_FAILURE() << "localedef could not make a Latin-1 locale";
    }
  }
  for (const Environment& environment : environments) {
    SCOPED_TRACE(environment.back().second);
    DemoOnPty demo({}, true, "xterm-256color", environment);
    ASSERT_TRUE(demo.ReadUntil("terminal demo"));
    demo.Type("\xe9");
    EXPECT_TRUE(demo.ReadUntil("130"));
    demo.Type("\x1b");
    const int status = demo.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::filesystem::remove_all(scratch);
}

TEST(TerminalSession, RefusesATerminalThatCannotDraw) {
  for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(term != nullptr ? term : "no TERM");
    DemoOnPty demo({}, true, term);
    const int status = demo.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(demo.output.find('\x1b'), std::string::npos) << demo.output;
    EXPECT_EQ(std::count(demo.output.begin(), demo.output.end(), '\n'), 1) << demo.output;
    EXPECT_NE(demo.output.find("TERM"), std::string::npos);
  }
}

TEST(TerminalSession, SuspendsAndResumesCleanly) {
  DemoOnPty demo({}, false);
  ASSERT_TRUE(demo.ReadUntil("terminal demo"));
  demo.Signal(SIGTSTP);
  const int stopped = demo.Wait(true);
  EXPECT_TRUE(WIFSTOPPED(stopped)) << stopped;
  EXPECT_TRUE(SameModes(demo.Modes(), demo.before));
  EXPECT_NE(After(demo.output, kPasteOn).find(kPasteOff), std::string::npos);
  demo.output.clear();
  demo.Signal(SIGCONT);
  ASSERT_TRUE(demo.ReadUntil("terminal demo"));  // drawn again in full
  EXPECT_FALSE(SameModes(demo.Modes(), demo.before));
  EXPECT_NE(demo.output.find(kPasteOn), std::string::npos);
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
