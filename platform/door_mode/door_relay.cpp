// The door's relay: one process between the caller's connection and the program's terminal,
// woken by either side, by a signal (through a self-pipe) or by the time limit.
//
//   connection (socket: telnet; standard input and output: bytes) <-> relay <-> pty <-> program
//
// What the program writes is read only while the caller takes it in, so a caller who stops
// reading holds the program's terminal full and the program drops frames, as over a slow link.
// What the caller types waits until the program has made its terminal raw: typed earlier it
// would meet the line discipline (echoed, CR made LF).
#include "platform/door_mode/door_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/telnet/telnet_link.h"

namespace velmora {

namespace {

// The ANSI-BBS terminal the drop file's emulation names, for the terminal backend.
constexpr const char* kTerminalType = "ansi-bbs";
constexpr std::size_t kMaxPending = 64 * 1024;
// Pipes and terminals take this much at once without blocking once poll says they have room.
constexpr std::size_t kStreamChunk = 512;
constexpr std::int64_t kHangupGraceMs = 5000;
constexpr std::int64_t kDrainMs = 2000;

int wakeWrite = -1;
void Wake(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
  errno = saved;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Named(std::string_view line) {
  return "\r\n" + std::string(program_invocation_short_name) + ": " + std::string(line) + "\r\n";
}

// Why the relay ended the program before it ended by itself.
enum class Cut { kNone, kTimeUp, kCallerLeft, kBoardSignal };

class Relay {
 public:
  explicit Relay(const DropFile& drop) : drop_(drop) {
    if (drop.line == DoorLine::kTelnet) {
      in_ = out_ = drop.socket;
      telnet_.emplace();
    }
  }

  ~Relay() {
    if (outerRaw_) {
      ::tcsetattr(in_, TCSADRAIN, &outerSaved_);
    }
    for (int fd : {master_, wakeRead_, wakeWrite}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
    wakeWrite = -1;
  }

  // Checks the connection; a reason for the board's log when it is unusable.
  std::string Check() {
    struct stat info {};
    if (::fstat(in_, &info) != 0 || (drop_.line == DoorLine::kTelnet && !S_ISSOCK(info.st_mode))) {
      return "descriptor " + std::to_string(in_) + " is not the caller's socket";
    }
    return {};
  }

  // The caller is told in a line and nothing runs.
  int Refuse(std::string_view line) {
    Queue(Named(line));
    Drain(NowMs() + kDrainMs);
    return 1;
  }

  int Run(const std::function<int()>& onTerminal) {
    if (!OpenTerminal() || !StartProgram(onTerminal)) {
      return Refuse("the door cannot start; sorry");
    }
    if (telnet_) {
      telnet_->Offer();
      Queue({});
    }
    const std::int64_t start = NowMs();
    const std::int64_t deadline =
        start + std::max<std::int64_t>(0, drop_.secondsLeft - kDoorMarginSeconds) * 1000;
    while (!status_) {
      const std::int64_t now = NowMs();
      if (cut_ == Cut::kNone && now >= deadline) {
        HangUp(Cut::kTimeUp);
      }
      if (hungUpAt_ != 0 && now - hungUpAt_ > kHangupGraceMs) {
        ::kill(child_, SIGKILL);
      }
      Step(static_cast<int>(std::clamp<std::int64_t>(deadline - now, 0, 250)));
    }
    // What the program wrote last (its screen given back) goes out before our line.
    while (master_ >= 0 && ReadProgram()) {
    }
    if (cut_ == Cut::kTimeUp) {
      Queue(Named("your time is up; back to the board"));
    }
    Drain(NowMs() + kDrainMs);
    if (WIFEXITED(*status_)) {
      return WEXITSTATUS(*status_);
    }
    return cut_ == Cut::kTimeUp ? 0 : 128 + WTERMSIG(*status_);
  }

 private:
  bool OpenTerminal() {
    std::array<int, 2> wake{};
    if (::pipe2(wake.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
      return false;
    }
    wakeRead_ = wake[0];
    wakeWrite = wake[1];
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char name[128];
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
      return false;
    }
    programSide_ = name;
    // A pty of the board's: the caller's bytes as they come, its size ours.
    if (drop_.line == DoorLine::kStandard && ::isatty(in_) && ::tcgetattr(in_, &outerSaved_) == 0) {
      termios raw = outerSaved_;
      ::cfmakeraw(&raw);
      outerRaw_ = ::tcsetattr(in_, TCSADRAIN, &raw) == 0;
      watchSize_ = true;
    }
    CopyOuterSize();
    if (!watchSize_) {
      Resize({80, 25});
    }
    return true;
  }

  bool StartProgram(const std::function<int()>& onTerminal) {
    child_ = ::fork();
    if (child_ < 0) {
      return false;
    }
    if (child_ == 0) {
      ::setsid();
      const int terminal = ::open(programSide_.c_str(), O_RDWR);
      if (terminal < 0) {
        ::_exit(127);
      }
      ::ioctl(terminal, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) {
        ::dup2(terminal, fd);
      }
      // The program never holds the caller's socket, nor anything else of the board's.
      ::syscall(SYS_close_range, 3U, ~0U, 0U);
      ::setenv("TERM", kTerminalType, 1);
      std::exit(onTerminal());
    }
    struct sigaction wake {};
    wake.sa_handler = Wake;
    sigemptyset(&wake.sa_mask);
    for (int signal : {SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGWINCH}) {
      ::sigaction(signal, &wake, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }

  void CopyOuterSize() {
    winsize size{};
    if (watchSize_ && ::ioctl(in_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
      ::ioctl(master_, TIOCSWINSZ, &size);
    }
  }

  void Resize(TelnetWindow window) {
    // Within what a PC screen program can use; 0 (unknown) is the PC's 80x25.
    const auto side = [](int value, int unknown) {
      return static_cast<unsigned short>(value == 0 ? unknown : std::clamp(value, 1, 1000));
    };
    const winsize size{side(window.rows, 25), side(window.columns, 80), 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  void HangUp(Cut cut) {
    if (cut_ != Cut::kNone) {
      return;
    }
    cut_ = cut;
    hungUpAt_ = NowMs();
    ::kill(child_, SIGHUP);
  }

  void Step(int timeoutMs) {
    pollfd fds[5] = {};
    nfds_t count = 0;
    const auto watch = [&](int fd, short events) {
      fds[count] = {fd, events, 0};
      return &fds[count++];
    };
    pollfd* wake = watch(wakeRead_, POLLIN);
    pollfd* callerIn = callerGone_ || typed_.size() >= kMaxPending ? nullptr : watch(in_, POLLIN);
    pollfd* callerOut = callerGone_ || output_.empty() ? nullptr : watch(out_, POLLOUT);
    pollfd* programIn =
        master_ < 0 || output_.size() >= kMaxPending ? nullptr : watch(master_, POLLIN);
    pollfd* programOut =
        master_ < 0 || typed_.empty() || !TerminalTaken() ? nullptr : watch(master_, POLLOUT);
    const int ready = ::poll(fds, count, timeoutMs);
    if (int status = 0; ::waitpid(child_, &status, WNOHANG) == child_) {
      status_ = status;
    }
    if (ready <= 0) {
      return;
    }
    if (wake->revents != 0) {
      OnSignals();
    }
    if (callerIn != nullptr && callerIn->revents != 0) {
      ReadCaller();
    }
    if (programIn != nullptr && programIn->revents != 0) {
      ReadProgram();
    }
    if (callerOut != nullptr && callerOut->revents != 0) {
      WriteCaller();
    }
    if (programOut != nullptr && programOut->revents != 0) {
      const ssize_t put = ::write(master_, typed_.data(), typed_.size());
      if (put > 0) {
        typed_.erase(0, static_cast<std::size_t>(put));
      }
    }
  }

  void OnSignals() {
    unsigned char signals[64];
    ssize_t got = 0;
    while ((got = ::read(wakeRead_, signals, sizeof signals)) > 0) {
      for (ssize_t i = 0; i < got; ++i) {
        const int signal = signals[i];
        if (signal == SIGWINCH) {
          CopyOuterSize();
        } else if (signal != SIGCHLD) {
          HangUp(Cut::kBoardSignal);  // the board ends the door: the program as on a hangup
        }
      }
    }
  }

  void ReadCaller() {
    char buffer[4096];
    const ssize_t got = drop_.line == DoorLine::kTelnet
                            ? ::recv(in_, buffer, sizeof buffer, MSG_DONTWAIT)
                            : ::read(in_, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
      return;
    }
    if (got <= 0) {
      callerGone_ = true;
      HangUp(Cut::kCallerLeft);
      return;
    }
    if (!telnet_) {
      typed_.append(buffer, static_cast<std::size_t>(got));
      return;
    }
    telnet_->Receive({buffer, static_cast<std::size_t>(got)});
    typed_ += telnet_->TakeTyped();
    if (const auto window = telnet_->TakeWindow()) {
      Resize(*window);
    }
    Queue({});  // the link's answers to negotiation
    if (telnet_->failed()) {
      callerGone_ = true;
      HangUp(Cut::kCallerLeft);
    }
  }

  bool ReadProgram() {
    char buffer[16384];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) {
      Queue({buffer, static_cast<std::size_t>(got)});
      return true;
    }
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      ::close(master_);  // EIO: the program's side is closed
      master_ = -1;
    }
    return false;
  }

  void Queue(std::string_view bytes) {
    if (!telnet_) {
      output_ += bytes;
      return;
    }
    telnet_->Send(bytes);
    output_ += telnet_->TakeOutput();
  }

  void WriteCaller() {
    const ssize_t put =
        drop_.line == DoorLine::kTelnet
            ? ::send(out_, output_.data(), output_.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
            : ::write(out_, output_.data(), std::min(output_.size(), kStreamChunk));
    if (put > 0) {
      output_.erase(0, static_cast<std::size_t>(put));
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      callerGone_ = true;
      output_.clear();
      HangUp(Cut::kCallerLeft);
    }
  }

  void Drain(std::int64_t until) {
    while (!callerGone_ && !output_.empty()) {
      const std::int64_t left = until - NowMs();
      pollfd writable{out_, POLLOUT, 0};
      if (left <= 0 || ::poll(&writable, 1, static_cast<int>(left)) <= 0) {
        return;
      }
      WriteCaller();
    }
  }

  bool TerminalTaken() {
    if (!terminalTaken_) {
      termios modes{};
      terminalTaken_ = ::tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
    }
    return terminalTaken_;
  }

  const DropFile& drop_;
  int in_ = 0;
  int out_ = 1;
  std::optional<TelnetLink> telnet_;
  termios outerSaved_{};
  bool outerRaw_ = false;
  bool watchSize_ = false;
  int master_ = -1;
  std::string programSide_;
  int wakeRead_ = -1;
  pid_t child_ = -1;
  std::optional<int> status_;
  Cut cut_ = Cut::kNone;
  std::int64_t hungUpAt_ = 0;
  bool callerGone_ = false;
  bool terminalTaken_ = false;
  std::string typed_;   // for the program
  std::string output_;  // for the caller, ready for the wire
};

}  // namespace

int RunAsDoor(const DropFile& drop, const std::function<int()>& onTerminal) {
  Relay relay(drop);
  if (const std::string fault = relay.Check(); !fault.empty()) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, fault.c_str());
    return 2;
  }
  if (!drop.ansi) {
    return relay.Refuse("this door draws an ANSI screen; set your terminal to ANSI and come back");
  }
  return relay.Run(onTerminal);
}

}  // namespace velmora
