// Taking the terminal over and giving it back. The order matters: the terminal modes are saved
// before anything changes them, the signal handlers are in place before raw mode, and every
// way out (return, ProgramExit, a signal from outside, a crash) puts back the saved modes, the
// cursor, the colours and stderr.
//
// Signals from outside only write their number to a self-pipe; the machine reads it inside
// Pump, where ending the program by throwing ProgramExit unwinds it properly (its song stops).
// Crash signals cannot wait for that: their handler restores the terminal with async-signal-
// safe calls only, then lets the signal kill the process with its default action.
#include "platform/terminal/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/terminal_traits.h"

namespace velmora {
namespace {

constexpr std::array kForwardedSignals = {SIGWINCH, SIGCONT, SIGTSTP, SIGTERM,
                                          SIGHUP,   SIGQUIT, SIGINT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

// The restore for a crash: colours, autowrap, cursor shape and visibility, a fresh line below
// the PC screen. The Linux console has its own cursor-shape sequence and would print the "q"
// of the other one.
constexpr std::string_view kCrashRestore = "\x1b[0m\x1b[25;1H\r\n\x1b[?7h\x1b[0 q\x1b[?25h";
constexpr std::string_view kConsoleCrashRestore = "\x1b[0m\x1b[25;1H\r\n\x1b[?7h\x1b[?0c\x1b[?25h";
constexpr std::string_view kProtocolPush = "\x1b[>1u";
constexpr std::string_view kProtocolPop = "\x1b[<u";
// Asks for the keyboard protocol's flags, then for the device attributes that every terminal
// answers: a flags reply before the attributes means the protocol is there.
constexpr std::string_view kProtocolQuery = "\x1b[?u\x1b[c";
constexpr Micros kReplyWait = 200'000;
// How long the last frame and the restore may take to reach a slow terminal at the end.
constexpr Micros kDrainWait = 2'000'000;

// What the signal handlers may touch: a handler can reach nothing else. Set before the
// handlers are installed and cleared after they are removed.
struct HandlerState {
  int wakeWrite = -1;
  int ttyIn = -1;
  int ttyOut = -1;
  int savedStderr = -1;
  termios saved{};
  std::string_view crashRestore = kCrashRestore;
  std::string_view outputRestore;  // the frame writer's: character set, palette
  volatile sig_atomic_t protocolPushed = 0;
};
HandlerState handlerState;

void ForwardSignal(int signal) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(handlerState.wakeWrite, &byte, 1);
  errno = savedErrno;
}

void WriteRaw(int fd, std::string_view bytes) {
  [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
}

void RestoreOnCrash(int signal) {
  if (handlerState.protocolPushed) {
    WriteRaw(handlerState.ttyOut, kProtocolPop);
  }
  WriteRaw(handlerState.ttyOut, handlerState.crashRestore);
  WriteRaw(handlerState.ttyOut, handlerState.outputRestore);
  ::tcsetattr(handlerState.ttyIn, TCSANOW, &handlerState.saved);
  if (handlerState.savedStderr >= 0) {
    ::dup2(handlerState.savedStderr, 2);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered with the default action once this handler returns
}

termios RawModes(termios t) {
  // Bytes as typed, no echo, no output processing. The terminal's Ctrl-C and Ctrl-\ become
  // plain bytes (Ctrl-C is the PC's Ctrl-Break); Ctrl-Z still suspends, as in any full-screen
  // terminal program.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cc[VINTR] = _POSIX_VDISABLE;
  t.c_cc[VQUIT] = _POSIX_VDISABLE;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

int EscapeDelay() {
  // ncurses users know this name for the lone-Esc wait.
  const char* value = std::getenv("ESCDELAY");
  if (value == nullptr) {
    return KeyDecoder::kDefaultEscapeMs;
  }
  const int ms = std::atoi(value);
  return ms > 0 && ms <= 2000 ? ms : KeyDecoder::kDefaultEscapeMs;
}

int TerminalRows(int fd) {
  winsize size{};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 ? size.ws_row : kScreenRows;
}

class Session {
 public:
  Session(const TerminalOptions& options, TerminalTraits traits)
      : options_(options), traits_(traits), outputRestore_(OutputRestore(traits)) {}

  bool Open() {
    if (::tcgetattr(kIn, &saved_) != 0) {
      return false;
    }
    std::array<int, 2> pipeFds{};
    if (::pipe2(pipeFds.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
      return false;
    }
    wakeRead_ = pipeFds[0];
    handlerState.wakeWrite = pipeFds[1];
    handlerState.ttyIn = kIn;
    handlerState.ttyOut = kOut;
    handlerState.saved = saved_;
    handlerState.crashRestore = traits_.linuxConsole ? kConsoleCrashRestore : kCrashRestore;
    handlerState.outputRestore = outputRestore_;
    handlerState.protocolPushed = 0;

    struct sigaction forward {};
    forward.sa_handler = ForwardSignal;
    forward.sa_flags = SA_RESTART;
    sigemptyset(&forward.sa_mask);
    for (std::size_t i = 0; i < kForwardedSignals.size(); ++i) {
      ::sigaction(kForwardedSignals[i], &forward, &oldForwarded_[i]);
    }
    struct sigaction crash {};
    crash.sa_handler = RestoreOnCrash;
    sigemptyset(&crash.sa_mask);
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
      ::sigaction(kCrashSignals[i], &crash, &oldCrash_[i]);
    }

    // Library chatter (audio back ends print to stderr) must not land on the screen.
    std::fflush(stderr);
    handlerState.savedStderr = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
      ::dup2(devNull, 2);
      ::close(devNull);
    }

    machine_.emplace(kIn, kOut, wakeRead_, traits_, EscapeDelay());
    machine_->onSignal = [this](int signal, KeyQueue& keys) { OnSignal(signal, keys); };
    machine_->onProtocolOffered = [this] {
      machine_->Write(kProtocolPush);
      handlerState.protocolPushed = 1;
    };
    EnterScreen(true);
    return true;
  }

  TerminalMachine& machine() { return *machine_; }

  // A termination signal that came after the body's last Pump.
  int LateSignal() {
    std::array<unsigned char, 64> signals;
    int late = 0;
    for (;;) {
      const ssize_t n = ::read(wakeRead_, signals.data(), signals.size());
      if (n <= 0) {
        return late;
      }
      for (ssize_t i = 0; i < n; ++i) {
        const int s = signals[static_cast<std::size_t>(i)];
        if (Terminates(s) && late == 0) {
          late = s;
        }
      }
    }
  }

  void Close() {
    if (!machine_) {
      return;
    }
    if (queried_) {
      KeyQueue ignored;
      machine_->AwaitAttributes(ignored, kReplyWait);
    }
    LeaveScreen();
    machine_.reset();
    if (handlerState.savedStderr >= 0) {
      std::fflush(stderr);
      ::dup2(handlerState.savedStderr, 2);
      ::close(handlerState.savedStderr);
      handlerState.savedStderr = -1;
    }
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
      ::sigaction(kCrashSignals[i], &oldCrash_[i], nullptr);
    }
    for (std::size_t i = 0; i < kForwardedSignals.size(); ++i) {
      ::sigaction(kForwardedSignals[i], &oldForwarded_[i], nullptr);
    }
    ::close(handlerState.wakeWrite);
    ::close(wakeRead_);
    handlerState.wakeWrite = -1;
    wakeRead_ = -1;
  }

  ~Session() { Close(); }

 private:
  static constexpr int kIn = 0;
  static constexpr int kOut = 1;

  bool Terminates(int signal) const {
    return signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT ||
           (signal == SIGINT && !options_.sigintIsCtrlBreak);
  }

  void OnSignal(int signal, KeyQueue& keys) {
    if (signal == SIGWINCH || signal == SIGCONT) {
      // After a stop from outside (SIGSTOP) the shell may have reset the modes.
      ::tcsetattr(kIn, TCSADRAIN, &raw_);
      machine_->Repaint();
    } else if (signal == SIGTSTP) {
      Suspend();
    } else if (signal == SIGINT && options_.sigintIsCtrlBreak) {
      keys.PushBreak();
    } else if (Terminates(signal)) {
      throw ProgramExit{128 + signal, {}, signal};
    }
  }

  void EnterScreen(bool first) {
    raw_ = RawModes(saved_);
    ::tcsetattr(kIn, TCSADRAIN, &raw_);
    // What was on the terminal scrolls up into its scrollback: from the cursor's row, as many
    // line feeds as the terminal has rows push exactly the rows down to the cursor off the top.
    std::string enter = "\r";
    enter.append(static_cast<std::size_t>(TerminalRows(kOut)), '\n');
    enter += "\x1b[H\x1b[?7l";  // autowrap off: the bottom-right cell must not scroll
    if (first) {
      enter += kProtocolQuery;
      queried_ = true;
    } else if (handlerState.protocolPushed) {
      enter += kProtocolPush;
    }
    machine_->Write(enter);
    machine_->Repaint();
  }

  void LeaveScreen() {
    std::string leave = "\x1b[0m";
    if (machine_->tooSmall()) {
      leave += "\x1b[H\x1b[J";
    } else {
      // The prompt goes on the line below the PC cursor's row.
      leave += "\x1b[" + std::to_string(machine_->lastScreen().cursorRow) + ";1H\r\n";
    }
    leave += "\x1b[?7h";
    leave += traits_.linuxConsole ? "\x1b[?0c" : "\x1b[0 q";
    leave += "\x1b[?25h";
    if (handlerState.protocolPushed) {
      leave += kProtocolPop;
    }
    leave += outputRestore_;
    machine_->Write(leave);
    // A terminal that stopped reading would hold a draining tcsetattr for ever.
    const bool drained = machine_->Finish(kDrainWait);
    ::tcsetattr(kIn, drained ? TCSADRAIN : TCSANOW, &saved_);
  }

  void Suspend() {
    LeaveScreen();
    struct sigaction ours {};
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    ::sigaction(SIGTSTP, &ours, nullptr);
    EnterScreen(false);
  }

  TerminalOptions options_;
  TerminalTraits traits_;
  std::string outputRestore_;
  termios saved_{};
  termios raw_{};
  int wakeRead_ = -1;
  bool queried_ = false;
  std::array<struct sigaction, kForwardedSignals.size()> oldForwarded_{};
  std::array<struct sigaction, kCrashSignals.size()> oldCrash_{};
  std::optional<TerminalMachine> machine_;
};

void RaiseAgain(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
}

}  // namespace

int RunOnTerminal(const TerminalOptions& options,
                  const std::function<ProgramExit(Machine&)>& body) {
  if (!::isatty(0) || !::isatty(1)) {
    std::fprintf(stderr,
                 "%s: this program draws an 80x25 screen: run it in a terminal, with its input "
                 "and output not redirected.\n",
                 program_invocation_short_name);
    return 1;
  }
  ProgramExit result;
  {
    Session session(options, ChooseTraits(ReadTerminalFacts()));
    if (!session.Open()) {
      std::fprintf(stderr, "%s: could not take over the terminal: %s\n",
                   program_invocation_short_name, std::strerror(errno));
      return 1;
    }
    try {
      result = body(session.machine());
    } catch (const ProgramExit& exit) {
      result = exit;
    }
    if (result.signal == 0) {
      if (const int late = session.LateSignal()) {
        result = ProgramExit{128 + late, result.consoleLine, late};
      }
    }
    session.Close();
  }
  if (!result.consoleLine.empty()) {
    std::fputs(result.consoleLine.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
  if (result.signal != 0) {
    RaiseAgain(result.signal);
  }
  return result.code;
}

}  // namespace velmora
