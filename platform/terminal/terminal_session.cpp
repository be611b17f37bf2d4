// Taking the terminal over and giving it back. The order matters: the terminal modes are saved
// before anything changes them, the signal handlers are in place before raw mode, and every
// way out (return, ProgramExit, a signal from outside, a crash) puts back the saved modes, the
// cursor, the colours and stderr.
//
// Signals from outside only write their number to a self-pipe; the machine reads it inside
// Pump, where ending the program by throwing ProgramExit unwinds it properly (its song stops).
// Crash signals cannot wait for that: their handler restores the terminal with async-signal-
// safe calls only, then lets the signal kill the process with its default action. Every signal
// whose default action ends the process is one or the other; SIGPIPE is ignored (the terminal
// is no pipe, and an audio back end's broken socket must not end a form being filled in).
//
// The terminal modes the screen sets (bracketed paste, xterm's Alt as ESC, the keyboard
// protocol, the palette; on CTerm iCE off and DoorWay) are the rows of one table
// (terminal_modes.h): entering, leaving, the crash restore and SIGCONT walk it. Autowrap goes
// off on every terminal that has the switch, which a plain ANSI-BBS terminal has not (the
// frame writer never writes its bottom-right cell).
//
// Once the program reads no more keys (its closing screen), the terminal's input is left alone,
// so what is typed then reaches the shell, as it reached the DOS prompt: the modes that change
// what keys send (the keyboard protocol, DoorWay) are given back so those keys come in the
// shell's encoding, and where Ctrl-C is Ctrl-Break it becomes the terminal's SIGINT (without
// the flush of the screen's output), which still ends the program and empties what was typed
// ahead.
//
// Once the screen is released nothing may wait for a terminal that stopped reading (a frozen
// SSH session): the crash restore and the console line get a short while to go out, then the
// program ends anyway.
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
#include <vector>

#include "platform/launch/program_end.h"
#include "platform/launch/quiet_stderr.h"
#include "platform/terminal/input_charset.h"
#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_traits.h"

namespace velmora {
namespace {

// Signals from outside that the program acts on in Pump: the three of the terminal's life,
// then every one whose default action ends the process (and the real-time ones, below).
constexpr std::array kForwardedSignals = {SIGWINCH, SIGCONT, SIGTSTP, SIGTERM,  SIGHUP,    SIGQUIT,
                                          SIGINT,   SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM, SIGPROF,
                                          SIGXCPU,  SIGIO,   SIGPWR,  SIGSTKFLT};
// Signals that come from a fault in the program itself, or are sent as if they did.
constexpr std::array kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The start of the restore for a crash: colours, and a fresh line below the PC screen.
constexpr std::string_view kCrashLine = "\x1b[0m\x1b[25;1H\r\n";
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
  std::string_view screenModes;  // ScreenModesBack's
  std::string_view outputRestore;  // the frame writer's: the character set
  TerminalModes modes;
};
HandlerState handlerState;

void ForwardSignal(int signal) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(handlerState.wakeWrite, &byte, 1);
  errno = savedErrno;
}

void RestoreOnCrash(int signal) {
  const timespec deadline = MonotonicIn(kLastWriteWaitMs);  // for all of it
  const int out = handlerState.ttyOut;
  handlerState.modes.Reset([&](std::string_view reset) { WriteBefore(out, reset, deadline); });
  WriteBefore(out, kCrashLine, deadline);
  WriteBefore(out, handlerState.screenModes, deadline);
  WriteBefore(out, handlerState.outputRestore, deadline);
  ::tcsetattr(handlerState.ttyIn, TCSANOW, &handlerState.saved);
  if (handlerState.savedStderr >= 0) {
    ::dup2(handlerState.savedStderr, 2);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered with the default action once this handler returns
}

// With `ctrlCSignals`, once the program reads no more keys and leaves them to the shell, Ctrl-C
// is the terminal's SIGINT instead (which orderform takes as Ctrl-Break), without the flush of
// what the screen still has to show.
termios RawModes(termios t, bool ctrlCSignals) {
  // Bytes as typed, no echo, no output processing. The terminal's Ctrl-C and Ctrl-\ become
  // plain bytes (Ctrl-C is the PC's Ctrl-Break); Ctrl-Z still suspends, as in any full-screen
  // terminal program.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cc[VINTR] = ctrlCSignals ? 3 : _POSIX_VDISABLE;
  if (ctrlCSignals) {
    t.c_lflag |= NOFLSH;
  }
  t.c_cc[VQUIT] = _POSIX_VDISABLE;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

KeyDecoderSettings InputSettings(const TerminalFacts& facts, const TerminalTraits& traits) {
  // A terminal at the far end of SSH (or of the door, which sets SSH_CONNECTION) may deliver
  // a key's bytes apart.
  const bool remote = Set("SSH_TTY") || Set("SSH_CONNECTION");
  // An ANSI-BBS terminal types CP437, whatever the locale of the host it reached.
  return {ChooseEscapeMs(std::getenv("ESCDELAY"), remote),
          InputCharsetFor(traits.ansiBbs ? "IBM437" : facts.codeset), traits.cterm};
}

// Autowrap, the cursor's shape and its visibility back as the terminal had them. The Linux
// console has its own cursor-shape sequence and would print the "q" of the other one. Of the
// ANSI-BBS terminals, CTerm has autowrap and the cursor's visibility (its DoorWay and iCE are
// rows of the mode table); the others nothing of the kind.
std::string_view ScreenModesBack(const TerminalTraits& traits) {
  if (traits.ansiBbs) {
    return traits.cterm ? "\x1b[?7h\x1b[?25h" : "";
  }
  return traits.linuxConsole ? "\x1b[?7h\x1b[?0c\x1b[?25h" : "\x1b[?7h\x1b[0 q\x1b[?25h";
}

int TerminalRows(int fd) {
  winsize size{};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 ? size.ws_row : kScreenRows;
}

class Session {
 public:
  Session(const TerminalOptions& options, const TerminalFacts& facts)
      : options_(options),
        facts_(facts),
        traits_(ChooseTraits(facts, options.ansiBbs)),
        outputRestore_(OutputRestore(traits_)) {}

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
    handlerState.screenModes = ScreenModesBack(traits_);
    handlerState.outputRestore = outputRestore_;
    handlerState.modes = TerminalModes(traits_, multiplexer_);

    forwarded_.assign(kForwardedSignals.begin(), kForwardedSignals.end());
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
      struct sigaction now {};
      if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
        forwarded_.push_back(s);  // those a library has not taken for itself
      }
    }
    oldForwarded_.resize(forwarded_.size());
    struct sigaction forward {};
    forward.sa_handler = ForwardSignal;
    forward.sa_flags = SA_RESTART;
    sigemptyset(&forward.sa_mask);
    for (std::size_t i = 0; i < forwarded_.size(); ++i) {
      ::sigaction(forwarded_[i], &forward, &oldForwarded_[i]);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &oldPipe_);
    struct sigaction crash {};
    crash.sa_handler = RestoreOnCrash;
    sigemptyset(&crash.sa_mask);
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
      ::sigaction(kCrashSignals[i], &crash, &oldCrash_[i]);
    }

    quiet_.emplace();
    handlerState.savedStderr = quiet_->saved();

    machine_.emplace(kIn, kOut, wakeRead_, traits_, InputSettings(facts_, traits_));
    machine_->onSignal = [this](int signal, KeyQueue& keys) { OnSignal(signal, keys); };
    machine_->onModeReport = [](ModeReport report) { handlerState.modes.Reported(report); };
    machine_->onProtocolOffered = [this] { machine_->Write(handlerState.modes.Offered()); };
    machine_->onInputLeft = [this] { LeaveInput(); };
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

  // With a line to follow, the prompt goes below the whole 80x25 screen.
  void Close(bool lineFollows = false) {
    if (!machine_) {
      return;
    }
    if (queried_) {
      KeyQueue ignored;
      machine_->AwaitAttributes(ignored, kReplyWait);
    }
    LeaveScreen(lineFollows);
    machine_.reset();
    handlerState.savedStderr = -1;
    quiet_.reset();
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
      ::sigaction(kCrashSignals[i], &oldCrash_[i], nullptr);
    }
    ::sigaction(SIGPIPE, &oldPipe_, nullptr);
    for (std::size_t i = 0; i < forwarded_.size(); ++i) {
      ::sigaction(forwarded_[i], &oldForwarded_[i], nullptr);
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
    return signal != SIGWINCH && signal != SIGCONT && signal != SIGTSTP &&
           (signal != SIGINT || !options_.sigintIsCtrlBreak);
  }

  void OnSignal(int signal, KeyQueue& keys) {
    if (signal == SIGWINCH || signal == SIGCONT) {
      // After a stop from outside (SIGSTOP) the shell may have reset the modes.
      ::tcsetattr(kIn, TCSADRAIN, &raw_);
      if (signal == SIGCONT) {
        machine_->Write(handlerState.modes.Continue());
      }
      machine_->Repaint();
    } else if (signal == SIGTSTP) {
      Suspend();
    } else if (signal == SIGINT && options_.sigintIsCtrlBreak) {
      if (inputLeft_) {
        ::tcflush(kIn, TCIFLUSH);  // Ctrl-Break empties the keyboard buffer
      }
      keys.PushBreak();
    } else if (Terminates(signal)) {
      throw SignalExit(signal);
    }
  }

  void EnterScreen(bool first) {
    raw_ = RawModes(saved_, inputLeft_ && options_.sigintIsCtrlBreak);
    ::tcsetattr(kIn, TCSADRAIN, &raw_);
    // What was on the terminal scrolls up into its scrollback: from the cursor's row, as many
    // line feeds as the terminal has rows push exactly the rows down to the cursor off the top.
    std::string enter = "\r";
    enter.append(static_cast<std::size_t>(TerminalRows(kOut)), '\n');
    enter += "\x1b[H";
    if (!PlainAnsiBbs(traits_)) {
      enter += "\x1b[?7l";  // autowrap off: the bottom-right cell must not scroll
    }
    enter += handlerState.modes.Enter(first);
    queried_ = queried_ || first;  // the keyboard protocol's question awaits its answer
    machine_->Write(enter);
    machine_->Repaint();
  }

  // The program reads no more keys: the terminal keeps what is typed, for the shell, in the
  // shell's own encoding (the modes that change what keys send given back), and a Ctrl-Break
  // that must still end orderform comes as the terminal's SIGINT.
  void LeaveInput() {
    inputLeft_ = true;
    machine_->Write(handlerState.modes.LeaveKeys());
    if (options_.sigintIsCtrlBreak) {
      raw_ = RawModes(saved_, true);
      ::tcsetattr(kIn, TCSANOW, &raw_);
    }
  }

  void LeaveScreen(bool lineFollows = false) {
    std::string leave = "\x1b[0m";
    if (machine_->tooSmall()) {
      leave += EraseScreen(traits_);
    } else {
      // The prompt goes on the line below the PC cursor's row; a line of its own (a failed
      // save's runtime error) below the picture.
      const int row = lineFollows ? kScreenRows : machine_->lastScreen().cursorRow;
      leave += "\x1b[" + std::to_string(row) + ";1H\r\n";
    }
    leave += ScreenModesBack(traits_);
    handlerState.modes.Reset([&leave](std::string_view reset) { leave += reset; });
    handlerState.modes.Left();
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
  TerminalFacts facts_;
  TerminalTraits traits_;
  std::string outputRestore_;
  termios saved_{};
  termios raw_{};
  int wakeRead_ = -1;
  bool queried_ = false;
  bool inputLeft_ = false;
  std::vector<int> forwarded_;
  std::vector<struct sigaction> oldForwarded_;
  struct sigaction oldPipe_ {};
  Multiplexer multiplexer_ = facts_.innermost;  // the nearest; screen inside tmux is screen
  std::array<struct sigaction, kCrashSignals.size()> oldCrash_{};
  std::optional<QuietStderr> quiet_;
  std::optional<TerminalMachine> machine_;
};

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
  const TerminalFacts facts = ReadTerminalFacts();
  if (facts.term.empty() || facts.term == "dumb") {
    std::fprintf(stderr, "%s: %s: this program needs a terminal that can show an 80x25 screen.\n",
                 program_invocation_short_name,
                 facts.term.empty() ? "TERM is not set" : "TERM=dumb cannot move the cursor");
    return 1;
  }
  ProgramExit result;
  {
    Session session(options, facts);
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
        result = SignalExit(late, result.consoleLine);
      }
    }
    session.Close(!result.consoleLine.empty());
  }
  return EndProgram(result);
}

}  // namespace velmora
