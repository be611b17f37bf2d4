// One telnet connection from the first offer to the log line, in its jailed process. One poll
// loop watches the caller's socket, the form's terminal and the pipe that reports the form's
// end, and wakes at least four times a second for the time limits. Every byte the caller sends
// counts against the input budget from the first, option negotiation included, so a flood of
// commands is cut as typing too fast is.
#include "door/telnet_front.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include "door/client_input.h"
#include "door/form_process.h"
#include "door/form_relay.h"
#include "door/input_budget.h"
#include "door/session_log.h"
#include "door/telnet_prompt.h"
#include "platform/telnet/telnet_link.h"

namespace velmora::door {

namespace {

constexpr std::string_view kWrongForm = "velmora-door: type join or order; goodbye";
constexpr std::string_view kPromptTooSlow = "velmora-door: no form was chosen in time";
// A caller whose terminal named no type is taken for the BBS terminal it most likely is.
constexpr std::string_view kUnnamedTerminal = "ansi-bbs";
constexpr std::size_t kMaxPending = 64 * 1024;

class TelnetSession {
 public:
  TelnetSession(const FrontSettings& settings, const Connection& connection, MonitorLink& monitor)
      : settings_(settings),
        monitor_(monitor),
        socket_(connection.socket),
        startMs_(NowMs()),
        budget_(settings.inputBytesPerSecond, startMs_) {
    record_.client = connection.client;
    record_.program = "-";
  }

  int Run() {
    link_.Offer();
    Send(kTelnetPrompt);
    if (const auto form = AwaitForm()) {
      RunForm(*form);
    }
    Close();
    WriteLogLine(record_, startMs_);
    return 0;
  }

 private:
  std::optional<Form> AwaitForm() {
    const std::int64_t deadline = startMs_ + settings_.authSeconds * 1000LL;
    while (!gone_) {
      if (flood_) {
        record_.ending = "refused: input rate";
        Say(RowFor(Cut::InputRate).line);
        return std::nullopt;
      }
      const std::int64_t left = deadline - NowMs();
      if (left <= 0 || StopRequested()) {
        record_.ending = StopRequested() ? "server stopped" : "login timed out";
        Say(StopRequested() ? RowFor(Cut::ServerStop).line : kPromptTooSlow);
        return std::nullopt;
      }
      Step(static_cast<int>(std::min<std::int64_t>(left, 250)));
      const TelnetPrompt::Step step = prompt_.Feed(std::exchange(typed_, {}));
      Send(step.echo);
      if (step.givenUp) {
        record_.ending = "refused: login name";
        Say(kWrongForm);
        return std::nullopt;
      }
      if (step.form) {
        if (const auto refusal = monitor_.Admit(*step.form)) {
          record_.ending = "refused: " + refusal->log;
          Say(refusal->line);
          return std::nullopt;
        }
        return step.form;
      }
    }
    record_.ending = "client left";
    return std::nullopt;
  }

  void RunForm(Form form) {
    record_.program = std::string(ProgramName(form));
    FormRequest request;
    request.form = form;
    request.term = link_.terminalType() ? TerminalTypeOrFallback(*link_.terminalType())
                                        : std::string(kUnnamedTerminal);
    if (window_) {
      request.size = ClampTerminalSize(window_->columns, window_->rows);
    }
    RefusalText refusal;
    const auto started = monitor_.StartForm(request, &refusal);
    if (!started) {
      record_.ending = "refused: " + refusal.log;
      Say(refusal.line);
      return;
    }
    terminal_ = started->terminal;
    ending_ = started->ending;
    typed_.clear();  // what came with the answer was for the prompt
    watch_.emplace(settings_.sessionSeconds, settings_.idleSeconds, NowMs());
    Relay();
    record_.files = SavedFiles(started->folder);
  }

  void Relay() {
    while (!status_) {
      const std::int64_t now = NowMs();
      const FormWatch::Step step = watch_->Turn(
          {.gone = gone_, .stopRequested = StopRequested(), .inputFlood = flood_}, terminal_, now);
      if (step == FormWatch::Step::kGiveUp) {
        break;
      }
      if (step == FormWatch::Step::kCloseTerminal) {
        CloseTerminal();
      }
      if (terminal_ >= 0 && resize_.Due(now)) {
        ResizeTerminal(terminal_, ClampTerminalSize(window_->columns, window_->rows));
      }
      Step(resize_.WaitMs(250));
    }
    // What the program wrote last (its terminal restored) goes out before our line.
    while (terminal_ >= 0 && ReadTerminal()) {
    }
    CloseTerminal();
    const FormEnding ending = EndingOf(watch_->cut(), status_);
    if (ending.restore && !gone_) {
      Send(kTerminalRestore);
    }
    if (!ending.line.empty()) {
      Say(ending.line);
    }
    record_.ending = ending.log;
  }

  // One wait on the socket (and the form's terminal and ending pipe, once there is a form).
  void Step(int timeoutMs) {
    pollfd fds[4] = {};
    nfds_t count = 0;
    const auto watch = [&](int fd, short events) {
      fds[count] = {fd, events, 0};
      return &fds[count++];
    };
    const short socketEvents =
        static_cast<short>((gone_ || typed_.size() >= kMaxPending ? 0 : POLLIN) |
                           (gone_ || output_.empty() ? 0 : POLLOUT));
    pollfd* socket = socketEvents != 0 ? watch(socket_, socketEvents) : nullptr;
    // What the caller has not taken yet stays in the form's terminal, not in our memory.
    const short terminalEvents =
        terminal_ < 0 ? 0
                      : static_cast<short>(
                            (output_.size() < kMaxPending && !gone_ ? POLLIN : 0) |
                            (!typed_.empty() && TerminalTaken(terminal_, &taken_) ? POLLOUT : 0));
    pollfd* form = terminalEvents != 0 ? watch(terminal_, terminalEvents) : nullptr;
    pollfd* ending = ending_ >= 0 ? watch(ending_, POLLIN) : nullptr;
    if (::poll(fds, count, timeoutMs) <= 0) {
      return;
    }
    if (socket != nullptr && (socket->revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ReadCaller();
    }
    if (socket != nullptr && (socket->revents & POLLOUT) != 0) {
      WriteCaller();
    }
    if (form != nullptr && (form->revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ReadTerminal();
    }
    if (form != nullptr && (form->revents & POLLOUT) != 0 && terminal_ >= 0) {
      const ssize_t put = ::write(terminal_, typed_.data(), typed_.size());
      if (put > 0) {
        typed_.erase(0, static_cast<std::size_t>(put));
      }
    }
    if (ending != nullptr && ending->revents != 0) {
      int status = 0;
      const ssize_t got = ::read(ending_, &status, sizeof status);
      if (got < 0 && errno == EAGAIN) {
        return;
      }
      // No status: the sandbox's first process was killed, and the form with it.
      status_ = got == sizeof status ? status : SIGKILL;
      ::close(ending_);
      ending_ = -1;
    }
  }

  void ReadCaller() {
    char buffer[4096];
    const ssize_t got = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
      return;
    }
    if (got <= 0) {
      gone_ = true;
      return;
    }
    if (!budget_.Take(got, NowMs())) {
      flood_ = true;
      return;
    }
    link_.Receive({buffer, static_cast<std::size_t>(got)});
    const std::string typed = link_.TakeTyped();
    if (!typed.empty()) {
      typed_ += typed;
      if (watch_) {
        watch_->Typed(NowMs());
      }
    }
    if (const auto window = link_.TakeWindow()) {
      window_ = window;
      resize_.Changed();
    }
    output_ += link_.TakeOutput();
    gone_ = gone_ || link_.failed();
  }

  bool ReadTerminal() {
    if (terminal_ < 0 || output_.size() >= kMaxPending) {
      return false;
    }
    char buffer[16384];
    const ssize_t got = ::read(terminal_, buffer, sizeof buffer);
    if (got > 0) {
      Send({buffer, static_cast<std::size_t>(got)});
      return true;
    }
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      CloseTerminal();  // EIO: the program's side is closed
    }
    return false;
  }

  void Send(std::string_view bytes) {
    link_.Send(bytes);
    output_ += link_.TakeOutput();
  }

  // Our lines stand on a line of their own.
  void Say(std::string_view line) { Send("\r\n" + std::string(line) + "\r\n"); }

  void WriteCaller() {
    const ssize_t put =
        ::send(socket_, output_.data(), output_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put > 0) {
      output_.erase(0, static_cast<std::size_t>(put));
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      gone_ = true;
      output_.clear();
    }
  }

  void CloseTerminal() {
    if (terminal_ >= 0) {
      ::close(terminal_);
      terminal_ = -1;
    }
  }

  // Our last words go out, then our side is shut and the caller's last bytes are read until
  // it closes too: closing with unread bytes would reset the connection and could throw our
  // line away before the caller reads it.
  void Close() {
    const std::int64_t until = NowMs() + kLingerMs;
    while (!gone_ && !output_.empty() && NowMs() < until) {
      pollfd writable{socket_, POLLOUT, 0};
      if (::poll(&writable, 1, static_cast<int>(until - NowMs())) <= 0) {
        break;
      }
      WriteCaller();
    }
    ShutAndDrain(socket_, until);
  }

  const FrontSettings& settings_;
  MonitorLink& monitor_;
  int socket_;
  std::int64_t startMs_;
  SessionRecord record_;
  TelnetLink link_;
  TelnetPrompt prompt_;
  InputBudget budget_;
  std::optional<TelnetWindow> window_;
  std::string typed_;   // for the prompt, then for the form
  std::string output_;  // for the wire
  bool gone_ = false;
  bool flood_ = false;
  int terminal_ = -1;
  int ending_ = -1;
  bool taken_ = false;
  ResizeThrottle resize_;
  std::optional<int> status_;
  std::optional<FormWatch> watch_;  // once the form runs
};

}  // namespace

int ServeTelnet(const FrontSettings& settings, const Connection& connection, MonitorLink& monitor) {
  CatchStop();
  TelnetSession session(settings, connection, monitor);
  return session.Run();
}

}  // namespace velmora::door
