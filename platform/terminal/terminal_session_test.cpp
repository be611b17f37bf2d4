// The demo program on a pseudo-terminal: after every way out (the end, an error line, every
// signal whose default action ends a process, Ctrl-Break, a crash, a suspension) the
// terminal's modes are exactly what they were before, the cursor is shown again, the keyboard
// protocol, xterm's Alt mode and the paste markers are given back, and the exit status is the
// one the way out implies; an ANSI-BBS terminal gets none of the xterm modes. Also: what the
// input side reads (split keys on a remote terminal, 8-bit text in the locale's character set)
// and the refusal of a terminal that cannot draw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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

using velmora::ProgramOnPty;

velmora::PtyProgram DemoOnPty(const std::vector<std::string>& args, bool ownSession = true,
                              const char* term = "xterm-256color",
                              const Environment& environment = {}) {
  velmora::PtyProgram demo{.path = TERMINAL_DEMO_PATH,
                           .args = args,
                           .environment = environment,
                           .unset = {"TMUX", "STY", "SSH_TTY", "SSH_CONNECTION", "ESCDELAY"},
                           .columns = 100,
                           .rows = 30,
                           .ownSession = ownSession};
  if (term != nullptr) {
    demo.environment.insert(demo.environment.begin(), {"TERM", term});
  } else {
    demo.unset.push_back("TERM");
  }
  return demo;
}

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
    std::function<void(ProgramOnPty&)> act;
    int exitCode;  // -1 when a signal ends it
    int signal;
    std::string outputHas;
    const char* term = "xterm-256color";
    std::string_view reply = kProtocolReply;
  };
  std::vector<Case> cases = {
      {"Esc", {}, [](ProgramOnPty& d) { d.Type("\x1b"); }, 0, 0, ""},
      {"error line",
       {},
       [](ProgramOnPty& d) { d.Type("e"); },
       5,
       0,
       "Runtime error 5 at demo.\r\n"},
      {"SIGTERM", {}, [](ProgramOnPty& d) { d.Signal(SIGTERM); }, -1, SIGTERM, ""},
      {"SIGHUP", {}, [](ProgramOnPty& d) { d.Signal(SIGHUP); }, -1, SIGHUP, ""},
      {"SIGINT", {}, [](ProgramOnPty& d) { d.Signal(SIGINT); }, -1, SIGINT, ""},
      {"SIGQUIT", {}, [](ProgramOnPty& d) { d.Signal(SIGQUIT); }, -1, SIGQUIT, ""},
      {"SIGINT as Ctrl-Break",
       {"--break"},
       [](ProgramOnPty& d) { d.Signal(SIGINT); },
       255,
       0,
       "^C"},
      {"Ctrl-C as Ctrl-Break", {"--break"}, [](ProgramOnPty& d) { d.Type("\x03"); }, 255, 0, "^C"},
      {"crash", {}, [](ProgramOnPty& d) { d.Type("x"); }, -1, SIGABRT, "\x1b[0 q"},
      {"crash on the Linux console",
       {},
       [](ProgramOnPty& d) { d.Type("x"); },
       -1,
       SIGABRT,
       "\x1b[?0c",
       "linux"},
      // Ignored: the program goes on, and ends as usual.
      {"SIGPIPE",
       {},
       [](ProgramOnPty& d) {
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
         [signal](ProgramOnPty& d) { d.Signal(signal); },
         -1,
         signal,
         ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramOnPty demo(DemoOnPty(c.args, true, c.term));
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
    ProgramOnPty demo(DemoOnPty(c.args));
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

TEST(TerminalSession, GivesAnAnsiBbsTerminalOnlyWhatItTakes) {
  // CTerm: DoorWay (so Alt-S comes as 00 1F), autowrap off and the palette while the screen is
  // up, all given back on every way out. Other ANSI-BBS terminals: no private modes and no OSC
  // at all. Neither gets the xterm modes (CTerm reads CSI ? u as "restore saved modes").
  struct Case {
    const char* term;
    const char* way;
    std::function<void(ProgramOnPty&)> act;
    int signal;
  };
  const Case cases[] = {
      {"syncterm", "Esc", [](ProgramOnPty& d) { d.Type("\x1b"); }, 0},
      {"syncterm", "crash", [](ProgramOnPty& d) { d.Type("x"); }, SIGABRT},
      {"syncterm", "SIGTERM", [](ProgramOnPty& d) { d.Signal(SIGTERM); }, SIGTERM},
      {"ansi-bbs", "Esc", [](ProgramOnPty& d) { d.Type("\x1b"); }, 0},
      {"ansi-bbs", "crash", [](ProgramOnPty& d) { d.Type("x"); }, SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + ", " + c.way);
    const bool cterm = std::string_view(c.term) == "syncterm";
    ProgramOnPty demo(DemoOnPty({}, true, c.term, {{"LC_ALL", "C.UTF-8"}}));
    ASSERT_TRUE(demo.ReadUntil("terminal demo"));
    // A key as the terminal sends it: Alt-S in DoorWay; CP437's e acute, whatever the locale.
    demo.Type(cterm ? std::string_view("\0\x1f", 2) : "\x82");
    EXPECT_TRUE(demo.ReadUntil(cterm ? "0,31" : "130"));
    c.act(demo);
    const int status = demo.Wait();
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_TRUE(SameModes(demo.Modes(), demo.before));
    for (const std::string_view xterm : {"\x1b[?u", "\x1b[>1u", "\x1b[?2004", "\x1b[?1036",
                                         "\x1b[3 q", "\x1b[0 q", "\x1b[?0c", "\x1b[c"}) {
      EXPECT_EQ(demo.output.find(xterm), std::string::npos) << testing::PrintToString(xterm);
    }
    if (cterm) {
      EXPECT_NE(After(demo.output, "\x1b[=255h").find("\x1b[=255l"), std::string::npos);
      EXPECT_NE(After(demo.output, "\x1b[?7l").find("\x1b[?7h"), std::string::npos);
      EXPECT_NE(After(demo.output, "\x1b]4;").find("\x1b]104\x1b\\"), std::string::npos);
      // The demo hides the cursor; it is shown again at the end.
      ASSERT_NE(demo.output.rfind("\x1b[?25l"), std::string::npos);
      EXPECT_GT(demo.output.rfind("\x1b[?25h"), demo.output.rfind("\x1b[?25l"));
      EXPECT_NE(demo.output.rfind("\x1b[?25h"), std::string::npos);
    } else {
      EXPECT_EQ(demo.output.find("\x1b[?"), std::string::npos);
      EXPECT_EQ(demo.output.find("\x1b[="), std::string::npos);
      EXPECT_EQ(demo.output.find("\x1b]"), std::string::npos);
    }
  }
}

TEST(TerminalSession, RuntimeErrorLineGoesBelowTheScreen) {
  ProgramOnPty demo(DemoOnPty({}));
  ASSERT_TRUE(demo.ReadUntil("terminal demo"));
  demo.Type("e");  // the demo's cursor is on row 20
  const int status = demo.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
  const std::string tail = After(demo.output, "\x1b[25;1H\r\n");
  EXPECT_NE(tail.find("Runtime error 5 at demo.\r\n"), std::string::npos) << tail;
}

TEST(TerminalSession, LeavesXtermsAltModeOnWhenItWasOn) {
  ProgramOnPty demo(DemoOnPty({}));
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
    ProgramOnPty demo(DemoOnPty({}, true, "xterm-256color", c.environment));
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
    ProgramOnPty demo(DemoOnPty({}, true, "xterm-256color", environment));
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
    ProgramOnPty demo(DemoOnPty({}, true, term));
    const int status = demo.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(demo.output.find('\x1b'), std::string::npos) << demo.output;
    EXPECT_EQ(std::count(demo.output.begin(), demo.output.end(), '\n'), 1) << demo.output;
    EXPECT_NE(demo.output.find("TERM"), std::string::npos);
  }
}

TEST(TerminalSession, SuspendsAndResumesCleanly) {
  ProgramOnPty demo(DemoOnPty({}, false));
  ASSERT_TRUE(demo.ReadUntil("terminal demo"));
  demo.Signal(SIGTSTP);
  const int stopped = demo.Wait(ProgramOnPty::kTimeoutMs, true, ProgramOnPty::Until::kStop);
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
