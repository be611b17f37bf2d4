// One SSH connection from handshake to log line, in its jailed process. The process is
// single-threaded: libssh's event loop watches the client's socket, the form's terminal and the
// pipe that reports the form's end, and wakes at least twice a second for the time limits.
#include "door/door_session.h"

#include <libssh/callbacks.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "door/client_input.h"
#include "door/form_process.h"
#include "door/form_relay.h"
#include "door/input_budget.h"
#include "door/session_log.h"

namespace velmora::door {

namespace {

constexpr std::string_view kWrongLogin =
    "velmora-door: log in as join (membership application) or order (request form)";
constexpr std::string_view kLoginTooSlow = "velmora-door: the login took too long";
constexpr std::string_view kNeedTerminal =
    "velmora-door: the forms need a terminal; connect with ssh -t";
constexpr std::string_view kFormsOnly =
    "velmora-door: only the forms are served here: no commands, no file transfer";
constexpr std::size_t kMaxPendingInput = 64 * 1024;
// Each window change costs the input budget this many bytes (about its size on the wire), so a
// flood of them is cut as typing is.
constexpr std::int64_t kWindowChangeCost = 32;

class DoorSession {
 public:
  DoorSession(ssh_session session, const FrontSettings& settings, const Connection& connection,
              MonitorLink& monitor)
      : session_(session), settings_(settings), monitor_(monitor), startMs_(NowMs()) {
    record_.client = connection.client;
    record_.program = "-";
  }
  ~DoorSession() {
    if (event_ != nullptr) {
      ssh_event_free(event_);
    }
  }

  int Run() {
    serverCallbacks_.userdata = this;
    serverCallbacks_.auth_none_function = &DoorSession::AuthNone;
    serverCallbacks_.channel_open_request_session_function = &DoorSession::OpenChannel;
    ssh_callbacks_init(&serverCallbacks_);
    ssh_set_server_callbacks(session_, &serverCallbacks_);
    ssh_set_auth_methods(session_, SSH_AUTH_METHOD_NONE);
    if (Handshake() && AwaitShell()) {
      RunForm();
    }
    WriteLogLine(record_, startMs_);
    return 0;
  }

 private:
  bool Handshake() {
    ssh_set_blocking(session_, 0);
    const std::int64_t deadline = startMs_ + settings_.authSeconds * 1000LL;
    for (;;) {
      const int rc = ssh_handle_key_exchange(session_);
      if (rc == SSH_OK) {
        break;
      }
      if (rc != SSH_AGAIN) {
        record_.ending = "bad handshake";
        return false;
      }
      const std::int64_t left = deadline - NowMs();
      if (left <= 0 || StopRequested()) {
        record_.ending = StopRequested() ? "server stopped" : "handshake timed out";
        return false;
      }
      pollfd socket{ssh_get_fd(session_), POLLIN, 0};
      ::poll(&socket, 1, static_cast<int>(std::min<std::int64_t>(left, 500)));
    }
    return true;
  }

  bool AwaitShell() {
    event_ = ssh_event_new();
    ssh_event_add_session(event_, session_);
    const std::int64_t deadline = startMs_ + settings_.authSeconds * 1000LL;
    while (!shellRequested_) {
      // A login the monitor has no place for hears why.
      if (refusal_) {
        record_.ending = "refused: " + refusal_->log;
        Disconnect(refusal_->line);
        return false;
      }
      if (wrongLogin_) {
        record_.ending = "refused: login name";
        Disconnect(kWrongLogin);
        return false;
      }
      if (refusedRequest_ && channel_ != nullptr) {
        record_.ending = "refused: " + refusedRequest_.value();
        EndWith(kFormsOnly);
        return false;
      }
      if (Gone()) {
        record_.ending = "client left";
        return false;
      }
      const std::int64_t left = deadline - NowMs();
      if (left <= 0 || StopRequested()) {
        record_.ending = StopRequested() ? "server stopped" : "login timed out";
        Disconnect(StopRequested() ? RowFor(Cut::ServerStop).line : kLoginTooSlow);
        return false;
      }
      ssh_event_dopoll(event_, static_cast<int>(std::min<std::int64_t>(left, 500)));
    }
    if (!havePty_) {
      record_.ending = "refused: no terminal";
      EndWith(kNeedTerminal);
      return false;
    }
    return true;
  }

  void RunForm() {
    record_.program = std::string(ProgramName(*form_));
    FormRequest request;
    request.form = *form_;
    request.term = term_;
    request.size = size_;
    request.locale = locale_;
    RefusalText refusal;
    const auto started = monitor_.StartForm(request, &refusal);
    if (!started) {
      record_.ending = "refused: " + refusal.log;
      EndWith(refusal.line);
      return;
    }
    terminal_ = started->terminal;
    watch_.emplace(settings_.sessionSeconds, settings_.idleSeconds, NowMs());
    ssh_event_add_fd(event_, started->ending, POLLIN, &DoorSession::OnEnding, this);
    WatchTerminal(true);
    Relay();
    record_.files = SavedFiles(started->folder);
  }

  void Relay() {
    while (!status_) {
      const std::int64_t now = NowMs();
      const FormWatch::Step step = watch_->Turn(
          {.gone = Gone(), .stopRequested = StopRequested(), .inputFlood = inputFlood_}, terminal_,
          now);
      if (step == FormWatch::Step::kGiveUp) {
        break;
      }
      if (step == FormWatch::Step::kCloseTerminal) {
        CloseTerminal();
      }
      if (terminal_ >= 0 && resize_.Due(now)) {
        ResizeTerminal(terminal_, size_);
      }
      FlushInput();
      // What the client has not taken yet stays in the form's terminal, not in our memory.
      WatchTerminal(ssh_channel_window_size(channel_) > 0 && watch_->cut() != Cut::ClientLeft &&
                    ClientWritable());
      ssh_event_dopoll(event_, resize_.WaitMs(250));
    }
    // What the program wrote last (its terminal restored) goes out before our line.
    while (terminal_ >= 0 && ReadTerminal()) {
    }
    CloseTerminal();
    const FormEnding ending = EndingOf(watch_->cut(), status_);
    record_.ending = ending.log;
    if (watch_->cut() == Cut::ClientLeft) {
      return;
    }
    if (ending.restore) {
      ssh_channel_write(channel_, kTerminalRestore.data(),
                        static_cast<std::uint32_t>(kTerminalRestore.size()));
    }
    if (!ending.line.empty()) {
      WriteLine(ending.line);
    }
    SendExit();
    CloseChannel();
  }

  // The program's wait status, known once Relay is over, sent to the client as exit-status or
  // exit-signal.
  void SendExit() {
    if (WIFEXITED(*status_)) {
      ssh_channel_request_send_exit_status(channel_, WEXITSTATUS(*status_));
    } else {
      const std::string name = SignalName(WTERMSIG(*status_));
      ssh_channel_request_send_exit_signal(channel_, name.c_str(), 0, "", "");
    }
  }

  bool ClientWritable() const {
    pollfd socket{ssh_get_fd(session_), POLLOUT, 0};
    return ::poll(&socket, 1, 0) == 1 && (socket.revents & POLLOUT) != 0;
  }

  bool ReadTerminal() {
    const std::uint32_t window = ssh_channel_window_size(channel_);
    if (window == 0) {
      return false;
    }
    char buffer[16384];
    const ssize_t got = ::read(terminal_, buffer, std::min<std::size_t>(window, sizeof buffer));
    if (got > 0) {
      ssh_channel_write(channel_, buffer, static_cast<std::uint32_t>(got));
      return true;
    }
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      WatchTerminal(false);  // EIO: the program's side is closed
      terminalDone_ = true;
    }
    return false;
  }

  void FlushInput() {
    while (!pendingInput_.empty() && terminal_ >= 0 && TerminalTaken(terminal_, &terminalTaken_)) {
      const ssize_t put = ::write(terminal_, pendingInput_.data(), pendingInput_.size());
      if (put <= 0) {
        return;
      }
      pendingInput_.erase(0, static_cast<std::size_t>(put));
    }
  }

  void WatchTerminal(bool watch) {
    watch = watch && terminal_ >= 0 && !terminalDone_;
    if (watch == terminalWatched_) {
      return;
    }
    if (watch) {
      ssh_event_add_fd(event_, terminal_, POLLIN, &DoorSession::OnTerminal, this);
    } else {
      ssh_event_remove_fd(event_, terminal_);
    }
    terminalWatched_ = watch;
  }

  void CloseTerminal() {
    if (terminal_ >= 0) {
      WatchTerminal(false);
      ::close(terminal_);
      terminal_ = -1;
    }
  }

  bool SessionClosed() const {
    return (ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
  }

  bool Gone() const {
    return SessionClosed() || (channel_ != nullptr && ssh_channel_is_closed(channel_));
  }

  // Before a form has run: our line, exit status 1, the end.
  void EndWith(std::string_view line) {
    WriteLine(line);
    ssh_channel_request_send_exit_status(channel_, 1);
    CloseChannel();
  }

  // Our lines go to the client's standard error, on a line of their own.
  void WriteLine(std::string_view line) {
    const std::string text = "\r\n" + std::string(line) + "\r\n";
    ssh_channel_write_stderr(channel_, text.data(), static_cast<std::uint32_t>(text.size()));
  }

  // The client leaves by itself once its channel is closed, as it does with any server; only
  // one that stays is disconnected.
  void CloseChannel() {
    if (!ssh_channel_is_closed(channel_)) {
      ssh_channel_send_eof(channel_);
      ssh_channel_close(channel_);
    }
    for (const std::int64_t until = NowMs() + kLingerMs; NowMs() < until && !SessionClosed();) {
      ssh_event_dopoll(event_, 100);
    }
    Disconnect("");
  }

  // Closing a socket with the client's unread bytes in it resets the connection, and a reset
  // can throw away our last packets (the very line saying why) before the client reads them.
  // So our side is shut first and the client's last words are read until it closes too.
  void Disconnect(std::string_view line) {
    if (!line.empty()) {
      // As a login banner, which clients show, and as the reason in the disconnect message.
      // libssh writes its disconnect without waiting for the socket, so the banner is the
      // one that is flushed for sure.
      const std::string text = std::string(line) + "\n";
      ssh_string banner = ssh_string_from_char(text.c_str());
      ssh_send_issue_banner(session_, banner);
      ssh_string_free(banner);
      ssh_session_set_disconnect_message(session_, std::string(line).c_str());
    }
    ssh_blocking_flush(session_, kLingerMs);
    const int socket = ::dup(ssh_get_fd(session_));
    ssh_disconnect(session_);
    if (socket < 0) {
      return;
    }
    ShutAndDrain(socket, NowMs() + kLingerMs);
  }

  // --- libssh callbacks ---

  static DoorSession& From(void* userdata) { return *static_cast<DoorSession*>(userdata); }

  static int AuthNone(ssh_session, const char* user, void* userdata) {
    DoorSession& self = From(userdata);
    if (self.refusal_ || self.form_) {
      return SSH_AUTH_DENIED;
    }
    const auto form = FormForLogin(user != nullptr ? user : "");
    if (!form) {
      self.wrongLogin_ = true;
      return SSH_AUTH_DENIED;
    }
    self.refusal_ = self.monitor_.Admit(*form);
    if (self.refusal_) {
      return SSH_AUTH_DENIED;
    }
    self.form_ = form;
    return SSH_AUTH_SUCCESS;
  }

  static ssh_channel OpenChannel(ssh_session session, void* userdata) {
    DoorSession& self = From(userdata);
    if (self.channel_ != nullptr || !self.form_) {
      return nullptr;  // one session channel, after the login
    }
    self.channel_ = ssh_channel_new(session);
    self.channelCallbacks_.userdata = &self;
    self.channelCallbacks_.channel_data_function = &DoorSession::OnData;
    self.channelCallbacks_.channel_pty_request_function = &DoorSession::OnPty;
    self.channelCallbacks_.channel_pty_window_change_function = &DoorSession::OnWindow;
    self.channelCallbacks_.channel_shell_request_function = &DoorSession::OnShell;
    self.channelCallbacks_.channel_exec_request_function = &DoorSession::OnExec;
    self.channelCallbacks_.channel_subsystem_request_function = &DoorSession::OnSubsystem;
    self.channelCallbacks_.channel_env_request_function = &DoorSession::OnEnv;
    ssh_callbacks_init(&self.channelCallbacks_);
    ssh_set_channel_callbacks(self.channel_, &self.channelCallbacks_);
    return self.channel_;
  }

  static int OnPty(ssh_session, ssh_channel, const char* term, int width, int height, int, int,
                   void* userdata) {
    DoorSession& self = From(userdata);
    if (self.shellRequested_) {
      return -1;
    }
    self.havePty_ = true;
    self.term_ = TerminalTypeOrFallback(term != nullptr ? term : "");
    self.size_ = ClampTerminalSize(width, height);
    return 0;
  }

  static int OnWindow(ssh_session, ssh_channel, int width, int height, int, int, void* userdata) {
    DoorSession& self = From(userdata);
    self.size_ = ClampTerminalSize(width, height);
    self.resize_.Changed();
    if (self.budget_ && !self.budget_->Take(kWindowChangeCost, NowMs())) {
      self.inputFlood_ = true;
    }
    return 0;
  }

  static int OnShell(ssh_session, ssh_channel, void* userdata) {
    DoorSession& self = From(userdata);
    if (self.shellRequested_ || self.refusedRequest_) {
      return -1;
    }
    self.shellRequested_ = true;
    // Keys typed from here on wait for the form, however long it takes to start.
    self.budget_.emplace(self.settings_.inputBytesPerSecond, NowMs());
    return 0;
  }

  // A command or a subsystem is taken on only to be ended at once with our line and status
  // 1: a client that is refused the request outright ends before it shows any line of ours.
  // Nothing is ever run.
  static int OnExec(ssh_session, ssh_channel, const char*, void* userdata) {
    return From(userdata).Refuse("command");
  }

  static int OnSubsystem(ssh_session, ssh_channel, const char*, void* userdata) {
    return From(userdata).Refuse("subsystem");
  }

  int Refuse(const char* what) {
    if (refusedRequest_ || shellRequested_) {
      return -1;
    }
    refusedRequest_ = what;
    return 0;
  }

  static int OnEnv(ssh_session, ssh_channel, const char* name, const char* value, void* userdata) {
    DoorSession& self = From(userdata);
    auto variable = LocaleVariable(name != nullptr ? name : "", value != nullptr ? value : "");
    if (!variable || self.locale_.size() >= kMaxLocaleVariables) {
      return -1;
    }
    self.locale_.push_back(*variable);
    return 0;
  }

  static int OnData(ssh_session, ssh_channel, void* data, std::uint32_t length, int isStderr,
                    void* userdata) {
    DoorSession& self = From(userdata);
    if (isStderr || !self.budget_ || (self.watch_ && self.watch_->cut() != Cut::None)) {
      return static_cast<int>(length);  // before the shell request, or while it ends: dropped
    }
    const std::int64_t now = NowMs();
    if (!self.budget_->Take(length, now)) {
      self.inputFlood_ = true;
      return static_cast<int>(length);
    }
    if (self.watch_) {
      self.watch_->Typed(now);
    }
    if (self.pendingInput_.size() + length <= kMaxPendingInput) {
      self.pendingInput_.append(static_cast<const char*>(data), length);
    }
    self.FlushInput();
    return static_cast<int>(length);
  }

  static int OnTerminal(socket_t, int, void* userdata) {
    From(userdata).ReadTerminal();
    return 0;
  }

  static int OnEnding(socket_t fd, int, void* userdata) {
    DoorSession& self = From(userdata);
    int status = 0;
    const ssize_t got = ::read(fd, &status, sizeof status);
    if (got < 0 && errno == EAGAIN) {
      return 0;
    }
    // No status: the sandbox's first process was killed, and the form with it.
    self.status_ = got == sizeof status ? status : SIGKILL;
    ssh_event_remove_fd(self.event_, fd);
    ::close(fd);
    return 0;
  }

  ssh_session session_;
  const FrontSettings& settings_;
  MonitorLink& monitor_;
  std::int64_t startMs_;
  SessionRecord record_;
  ssh_event event_ = nullptr;
  ssh_server_callbacks_struct serverCallbacks_{};
  ssh_channel_callbacks_struct channelCallbacks_{};
  ssh_channel channel_ = nullptr;

  std::optional<Form> form_;
  std::optional<RefusalText> refusal_;
  bool wrongLogin_ = false;
  std::optional<std::string> refusedRequest_;
  bool havePty_ = false;
  bool shellRequested_ = false;
  std::string term_ = std::string(kFallbackTerminal);
  TerminalSize size_;
  std::vector<std::string> locale_;

  int terminal_ = -1;
  ResizeThrottle resize_;
  bool terminalWatched_ = false;
  bool terminalDone_ = false;
  bool terminalTaken_ = false;
  std::string pendingInput_;
  std::optional<InputBudget> budget_;
  bool inputFlood_ = false;
  std::optional<FormWatch> watch_;  // once the form runs
  std::optional<int> status_;
};

}  // namespace

int ServeSsh(ssh_bind bind, const FrontSettings& settings, const Connection& connection,
             MonitorLink& monitor) {
  CatchStop();
  ssh_session session = ssh_new();
  if (session == nullptr || ssh_bind_accept_fd(bind, session, connection.socket) != SSH_OK) {
    ::close(connection.socket);
    return 1;
  }
  int result = 0;
  {
    DoorSession door(session, settings, connection, monitor);
    result = door.Run();
  }
  ssh_free(session);
  return result;
}

}  // namespace velmora::door
