// The monitor. It reads none of a client's protocol: it owns the listeners, the limits, ROOT
// and the host key, forks an unprivileged connection process per accepted connection
// (connection_process) and answers what those ask over their control sockets: a session place
// after the login, then the form, started in its sandbox as the session's own user. When a
// connection's process ends, what is left of its sandbox goes with it, the saved files are
// handed to the door's own user and the place is free again. Behind a balancer it first takes
// the PROXY header off each connection, so the limits, the log and SSH_CONNECTION all name the
// client, not the balancer, whichever protocol follows.
#include "door/door_server.h"

#include <fcntl.h>
#include <grp.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "door/client_input.h"
#include "door/connection_limits.h"
#include "door/connection_process.h"
#include "door/form_process.h"
#include "door/form_relay.h"
#include "door/header_wait.h"
#include "door/host_key.h"
#include "door/listener.h"
#include "door/root_folder.h"

namespace velmora::door {

namespace {

volatile sig_atomic_t stopSignals = 0;  // SIGTERM, SIGINT and SIGHUP, counted
volatile sig_atomic_t drainSignal = 0;  // SIGUSR1
void OnStop(int) { stopSignals = stopSignals + 1; }
void OnDrain(int) { drainSignal = 1; }
void OnChild(int) {}

// How long sessions have to end after they were told the server stops.
constexpr int kStopGraceSeconds = 15;
// Connections taken off a queue in one round, so the waits and the answers keep their turn.
constexpr int kAcceptsPerRound = 64;

constexpr Refusal kNoRoot = {
    "velmora-door: the server cannot keep your answers right now; please try again later",
    "root unusable"};
constexpr Refusal kDiskFull = {
    "velmora-door: the server has no room for more answers right now; please try again later",
    "disk full"};

void Say(const std::string& text) {
  const std::string line = "velmora-door: " + text + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

std::string Numeric(const sockaddr_storage& address, std::string* port) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host,
                    service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    *port = "0";
    return "?";
  }
  *port = service;
  return host;
}

int OpenProgram(const std::string& given, const char* name, std::string* error) {
  std::string path = given;
  if (path.empty()) {
    // Beside the door in a build; installed, the door is in sbin and the forms in bin.
    std::error_code ignored;
    const auto here = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
    path = (here / name).string();
    if (::access(path.c_str(), X_OK) != 0) {
      path = (here.parent_path() / "bin" / name).string();
    }
  }
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0 || ::faccessat(fd, "", X_OK, AT_EMPTY_PATH | AT_EACCESS) != 0) {
    *error = std::string("cannot find ") + name + " at " + path + " (see --" + name + ")";
    return -1;
  }
  return fd;
}

std::string SessionStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  return stamp;
}

int Roll() {
  unsigned value = 0;
  (void)!::getrandom(&value, sizeof value, 0);
  return static_cast<int>(value % 100);
}

// A connection as accepted: its socket and the two ends' addresses.
struct Accepted {
  int socket = -1;
  Protocol protocol = Protocol::Ssh;
  sockaddr_storage peer{};
  sockaddr_storage local{};
};

// One accepted connection, from its fork to the end of its last process.
struct Child {
  pid_t connection = -1;  // its connection process, while it lives
  pid_t first = -1;       // its sandbox's first process, while it lives
  int control = -1;
  int slot = -1;
  Protocol protocol = Protocol::Ssh;
  std::string key;            // what the limits count it by
  std::string client;         // "ADDRESS:PORT"
  std::string sshConnection;  // "CLIENT CPORT SERVER SPORT"
  std::string sshClient;      // "CLIENT CPORT SPORT"
  bool session = false;       // logged in and counted as a session
  std::string sessionName;    // its folder under sessions/, once made
};

class DoorServer {
 public:
  explicit DoorServer(const DoorOptions& options)
      : options_(options),
        limits_(options.maxSessions, options.perAddress, options.startups),
        slots_(options.maxSessions + options.startups.full, false) {}
  ~DoorServer() {
    if (bind_ != nullptr) {
      ssh_bind_free(bind_);
    }
  }

  int Run() {
    if (!Prepare()) {
      return 1;
    }
    std::vector<pollfd> watched;
    std::vector<pid_t> owners;
    int stopsSeen = 0;
    for (;;) {
      if (stopSignals != stopsSeen) {
        stopsSeen = stopSignals;
        // SIGTERM drains first when asked to; a second one, or one during a drain, stops.
        if (options_.drainSeconds == 0 || draining_) {
          break;
        }
        Drain(NowMs() + options_.drainSeconds * 1000LL);
      }
      if (drainSignal != 0 && !draining_) {
        Drain(std::nullopt);
      }
      if (draining_ && ((children_.empty() && waits_.size() == 0) ||
                        (drainDeadline_ && NowMs() >= *drainDeadline_))) {
        if (children_.empty()) {
          Say("drained");
        }
        break;
      }
      watched.clear();
      owners.clear();
      for (const ListeningSocket& listener : listeners_) {
        watched.push_back({listener.fd, POLLIN, 0});
      }
      for (const auto& [id, child] : children_) {
        if (child.control >= 0) {
          watched.push_back({child.control, POLLIN, 0});
          owners.push_back(id);
        }
      }
      const std::size_t waitsAt = watched.size();
      waits_.AppendPollFds(&watched);
      if (::poll(watched.data(), watched.size(), 500) > 0) {
        for (std::size_t i = 0; i < listeners_.size(); ++i) {
          if ((watched[i].revents & POLLIN) != 0) {
            Accept(listeners_[i]);
          }
        }
        for (std::size_t i = 0; i < owners.size(); ++i) {
          if (watched[listeners_.size() + i].revents != 0) {
            Answer(owners[i]);
          }
        }
      }
      const std::span<const pollfd> polledWaits = std::span(watched).subspan(waitsAt);
      for (const HeaderResult& result : waits_.Advance(polledWaits, NowMs())) {
        Proxied(result);
      }
      Reap(false);
    }
    Stop();
    return 0;
  }

 private:
  bool Prepare() {
    std::string error;
    if (!root_.Open(options_.root, &error)) {
      Say(error);
      return false;
    }
    instance_ = options_.instance;
    if (instance_.empty()) {
      char host[256] = {};
      ::gethostname(host, sizeof host - 1);
      instance_ = host;
      if (!IsInstanceName(instance_)) {
        Say("the host name " + instance_ + " cannot stand in a folder's name; give --instance");
        return false;
      }
    }
    if (::geteuid() == 0) {
      const passwd* user = ::getpwnam(options_.user.c_str());
      if (user == nullptr || user->pw_uid == 0) {
        Say("--user " + options_.user + ": no such unprivileged user");
        return false;
      }
      if (!CheckUidRange()) {
        return false;
      }
      runAs_ = true;
    }
    if (!root_.OpenSessions(&error)) {
      Say(error);
      return false;
    }
    const int swept = root_.SweepSessions();
    if (swept > 0) {
      Say("removed " + std::to_string(swept) + " empty session folders left by an earlier run");
    }
    programFds_[0] = OpenProgram(options_.joinform, "joinform", &error);
    programFds_[1] = OpenProgram(options_.orderform, "orderform", &error);
    if (programFds_[0] < 0 || programFds_[1] < 0) {
      Say(error);
      return false;
    }
    HostKey key = LoadOrMakeHostKey(root_.fd(), root_.path());
    if (!key.error.empty()) {
      Say(key.error);
      return false;
    }
    Say(std::string(key.made ? "made a new host key " : "host key ") + key.fingerprint + " in " +
        root_.path() + "/host_ed25519");
    bind_ = ssh_bind_new();
    if (ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key.key) != SSH_OK) {
      Say("cannot use the host key");
      return false;
    }
    fronts_.ssh = bind_;
    filter_ = BuildConnectionFilter();
    if (filter_.empty()) {
      Say("cannot build the connections' system call filter");
      return false;
    }
    frontSettings_.authSeconds = options_.authSeconds;
    frontSettings_.idleSeconds = options_.idleSeconds;
    frontSettings_.sessionSeconds = options_.sessionSeconds;
    frontSettings_.inputBytesPerSecond = options_.inputBytesPerSecond;
    isolation_ = ProbeIsolation();
    Say(std::string("sessions: ") + std::string(IsolationText(isolation_)));
    // A control socket and a pty per connection, and a listener or two.
    const rlim_t files = static_cast<rlim_t>(slots_.size()) * 4 + 64;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < files) {
      limit.rlim_cur = std::min(files, limit.rlim_max);
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const Listeners listening = OpenListeners(options_);
    if (listening.sockets.empty()) {
      Say(listening.error.empty() ? "nothing to listen on" : listening.error);
      return false;
    }
    for (const ListeningSocket& socket : listening.sockets) {
      // The port as bound, so port 0 (any free one) can be found in the log.
      Say(std::string(socket.protocol == Protocol::Telnet ? "telnet " : "") + "listening on " +
          socket.address + (listening.fromSystemd ? ", a socket systemd passed" : ""));
    }
    listeners_ = listening.sockets;
    if (options_.proxyProtocol) {
      Say("every connection starts with a PROXY header; instance " + instance_);
    }

    struct sigaction stop {};
    stop.sa_handler = OnStop;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      sigaction(signal, &stop, nullptr);
    }
    struct sigaction drain {};
    drain.sa_handler = OnDrain;
    sigaction(SIGUSR1, &drain, nullptr);
    struct sigaction child {};
    child.sa_handler = OnChild;  // only to wake the poll
    child.sa_flags = SA_NOCLDSTOP;
    sigaction(SIGCHLD, &child, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }

  // Root gives each place a uid and gid of its own; none may belong to anyone already.
  bool CheckUidRange() {
    const long long last = static_cast<long long>(options_.uidBase) + slots_.size() - 1;
    if (last > 0x7ffffffe) {
      Say("--uid-base " + std::to_string(options_.uidBase) + " leaves no room for " +
          std::to_string(slots_.size()) + " uids");
      return false;
    }
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      const uid_t uid = SlotUid(static_cast<int>(slot));
      if (const passwd* user = ::getpwuid(uid)) {
        Say("uid " + std::to_string(uid) + " of the range from --uid-base belongs to " +
            user->pw_name + "; choose another --uid-base");
        return false;
      }
      if (const group* owner = ::getgrgid(uid)) {
        Say("gid " + std::to_string(uid) + " of the range from --uid-base belongs to " +
            owner->gr_name + "; choose another --uid-base");
        return false;
      }
    }
    return true;
  }

  uid_t SlotUid(int slot) const { return static_cast<uid_t>(options_.uidBase + slot); }

  std::optional<RunAs> SlotUser(int slot) const {
    if (!runAs_) {
      return std::nullopt;
    }
    return RunAs{SlotUid(slot), static_cast<gid_t>(SlotUid(slot))};
  }

  // Takes up to kAcceptsPerRound connections off the listener's queue; false once it is
  // empty. Behind a balancer each first waits for its PROXY header.
  bool Accept(const ListeningSocket& listener) {
    for (int i = 0; i < kAcceptsPerRound; ++i) {
      Accepted accepted;
      accepted.protocol = listener.protocol;
      socklen_t length = sizeof accepted.peer;
      accepted.socket = ::accept4(listener.fd, reinterpret_cast<sockaddr*>(&accepted.peer), &length,
                                  SOCK_CLOEXEC);
      if (accepted.socket < 0) {
        return false;
      }
      length = sizeof accepted.local;
      ::getsockname(accepted.socket, reinterpret_cast<sockaddr*>(&accepted.local), &length);
      if (!options_.proxyProtocol) {
        Serve(accepted);
      } else if (waits_.size() >= static_cast<std::size_t>(options_.startups.full)) {
        std::string port;
        const std::string address = Numeric(accepted.peer, &port);
        ::close(accepted.socket);
        WriteBareLogLine(address + ":" + port, "dropped: too many waiting for a PROXY header");
      } else {
        waits_.Add(accepted.socket, NowMs());
        awaiting_[accepted.socket] = accepted;
      }
    }
    return true;
  }

  // A connection whose PROXY header has been read: a health check (LOCAL) ends here unseen,
  // one without a valid header is refused, the rest are served as the header's client.
  void Proxied(const HeaderResult& result) {
    const auto it = awaiting_.find(result.socket);
    Accepted accepted = it->second;
    awaiting_.erase(it);
    if (result.header && result.header->local) {
      ::close(accepted.socket);
      return;
    }
    if (!result.header) {
      std::string port;
      const std::string address = Numeric(accepted.peer, &port);
      ::close(accepted.socket);
      WriteBareLogLine(address + ":" + port, "refused: " + std::string(result.why));
      return;
    }
    accepted.peer = result.header->source;
    accepted.local = result.header->destination;
    Serve(accepted);
  }

  // Stops taking connections: those already in the queues are served, then the listeners are
  // closed; the sessions run on until they end or the deadline comes.
  void Drain(std::optional<std::int64_t> deadlineMs) {
    draining_ = true;
    drainDeadline_ = deadlineMs;
    for (const ListeningSocket& listener : listeners_) {
      while (Accept(listener)) {
      }
      ::close(listener.fd);
    }
    listeners_.clear();
    Say("draining: " + std::to_string(children_.size()) +
        " connections run on; no new connections" +
        (deadlineMs ? ", at most " + std::to_string(options_.drainSeconds) + " s" : ""));
  }

  // Everything from here on takes the addresses from `accepted`, never from the socket.
  void Serve(const Accepted& accepted) {
    const int socket = accepted.socket;
    Child child;
    child.protocol = accepted.protocol;
    std::string port;
    const std::string address = Numeric(accepted.peer, &port);
    child.client = address + ":" + port;
    child.key = AddressKey(reinterpret_cast<const sockaddr*>(&accepted.peer));
    std::string localPort;
    const std::string localAddress = Numeric(accepted.local, &localPort);
    child.sshConnection = address + " " + port + " " + localAddress + " " + localPort;
    child.sshClient = address + " " + port + " " + localPort;

    if (const auto refusal = limits_.AdmitStartup(child.key, Roll())) {
      ::close(socket);
      WriteBareLogLine(child.client, "dropped: " + std::string(refusal->log));
      return;
    }
    child.slot = FreeSlot();
    int pair[2];
    if (child.slot < 0 || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
      limits_.EndStartup(child.key);
      ::close(socket);
      WriteBareLogLine(child.client, "dropped: no place");
      return;
    }
    const pid_t monitor = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only its own socket, its end of the wire and the standard streams go with it.
      int client = socket;
      int wire = pair[1];
      KeepOnly({&client, &wire});
      for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGCHLD}) {
        std::signal(signal, SIG_DFL);
      }
      Connection connection{client, wire, child.protocol, child.client};
      JailSettings jail{SlotUser(child.slot), monitor, &filter_};
      ::_exit(RunConnection(fronts_, frontSettings_, jail, connection));
    }
    ::close(socket);
    ::close(pair[1]);
    if (pid < 0) {
      ::close(pair[0]);
      limits_.EndStartup(child.key);
      WriteBareLogLine(child.client, "dropped: cannot fork");
      return;
    }
    child.connection = pid;
    child.control = pair[0];
    slots_[child.slot] = true;
    children_[pid] = std::move(child);
  }

  int FreeSlot() const {
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      if (!slots_[slot]) {
        return static_cast<int>(slot);
      }
    }
    return -1;
  }

  // One request from a connection process; anything out of turn is refused.
  void Answer(pid_t id) {
    Child& child = children_.at(id);
    std::string request;
    std::vector<int> fds;
    if (!ReceiveMessage(child.control, &request, &fds)) {
      ::close(child.control);
      child.control = -1;
      return;
    }
    for (int fd : fds) {
      ::close(fd);  // nothing is ever sent this way
    }
    std::optional<Refusal> refusal = kCannotStart;
    std::vector<int> handed;
    std::string tty;
    if (!child.session && request.size() > 1 && request[0] == 'A' &&
        FormForLogin(std::string_view(request).substr(1))) {
      refusal = limits_.AdmitSession(child.key);
      child.session = !refusal;
    } else if (child.session && child.sessionName.empty()) {
      if (const auto form = DecodeFormRequest(request)) {
        refusal = StartSessionForm(child, *form, &handed, &tty);
      }
    }
    const std::string answer =
        refusal ? "no\n" + std::string(refusal->log) + "\n" + std::string(refusal->line)
                : "ok\n" + tty;
    SendMessage(child.control, answer, handed);
    for (int fd : handed) {
      ::close(fd);
    }
  }

  std::optional<Refusal> StartSessionForm(Child& child, const FormRequest& request,
                                          std::vector<int>* handed, std::string* tty) {
    const auto user = SlotUser(child.slot);
    constexpr long long kMiB = 1 << 20;
    if (root_.usedBytes() >= options_.maxDiskMiB * kMiB ||
        root_.FreeBytes() < options_.minFreeMiB * kMiB) {
      if (!diskFullSaid_) {
        Say("no new sessions: the kept sessions take " + std::to_string(root_.usedBytes() / kMiB) +
            " MiB of --max-disk " + std::to_string(options_.maxDiskMiB) + ", " +
            std::to_string(root_.FreeBytes() / kMiB) + " MiB are free of --min-free " +
            std::to_string(options_.minFreeMiB));
        diskFullSaid_ = true;
      }
      return kDiskFull;
    }
    diskFullSaid_ = false;
    std::string error;
    if (!root_.MakeSessionFolder(SessionStamp() + "-" + instance_, user, &child.sessionName,
                                 &error)) {
      Say(error);
      return kNoRoot;
    }
    const int folder = root_.OpenSessionFolder(child.sessionName);
    auto terminal = OpenTerminal(request.size);
    if (folder < 0 || !terminal) {
      if (folder >= 0) {
        ::close(folder);
      }
      return kCannotStart;
    }
    if (user) {
      (void)!::fchown(terminal->program, user->uid, user->gid);
    }
    FormLaunch launch;
    launch.programFd = programFds_[request.form == Form::Join ? 0 : 1];
    launch.programName = std::string(ProgramName(request.form));
    launch.environment = Environment(child, request, terminal->name);
    launch.size = request.size;
    launch.isolation = isolation_;
    launch.runAs = user;
    launch.outside = RunAs{::geteuid(), ::getegid()};
    launch.root = root_.path();
    launch.sessionName = child.sessionName;
    launch.maxSessions = options_.maxSessions;
    const std::string name = terminal->name;
    const auto process = StartForm(launch, *terminal, &error);
    if (!process) {
      ::close(folder);
      Say("cannot start a form: " + error);
      return kCannotStart;
    }
    child.first = process->first;
    sandboxes_[process->first] = child.connection;
    *handed = {process->terminal, process->ending, folder};
    *tty = name;
    return std::nullopt;
  }

  std::vector<std::string> Environment(const Child& child, const FormRequest& request,
                                       const std::string& tty) const {
    std::vector<std::string> environment = {
        "TERM=" + request.term,
        "HOME=" + root_.path() + "/sessions/" + child.sessionName,
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "SSH_CONNECTION=" + child.sshConnection,
        "SSH_CLIENT=" + child.sshClient,
        "SSH_TTY=" + tty,
        // No such audio driver: SDL's audio fails to start at once and the music kit plays on
        // its silent timer, with no emulator running for a listener who is not there.
        "SDL_AUDIODRIVER=none",
    };
    environment.insert(environment.end(), request.locale.begin(), request.locale.end());
    if (request.locale.empty()) {
      environment.push_back("LANG=C.UTF-8");
    }
    return environment;
  }

  void Reap(bool wait) {
    for (;;) {
      int status = 0;
      const pid_t pid = ::waitpid(-1, &status, wait ? 0 : WNOHANG);
      if (pid <= 0) {
        return;
      }
      wait = false;
      if (const auto it = children_.find(pid); it != children_.end()) {
        Child& child = it->second;
        child.connection = -1;
        if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL && WTERMSIG(status) != SIGTERM) {
          WriteBareLogLine(child.client,
                           "connection process ended by SIG" + SignalName(WTERMSIG(status)));
        }
        if (child.first > 0) {
          ::kill(child.first, SIGKILL);  // a PID namespace's first process takes all with it
        } else {
          Finish(it);
        }
      } else if (const auto sandbox = sandboxes_.find(pid); sandbox != sandboxes_.end()) {
        const auto owner = children_.find(sandbox->second);
        sandboxes_.erase(sandbox);
        if (owner != children_.end()) {
          owner->second.first = -1;
          if (owner->second.connection < 0) {
            Finish(owner);
          }
        }
      }
    }
  }

  void Finish(std::map<pid_t, Child>::iterator it) {
    Child& child = it->second;
    if (child.session) {
      limits_.EndSession(child.key);
    } else {
      limits_.EndStartup(child.key);
    }
    if (!child.sessionName.empty()) {
      root_.CloseSessionFolder(child.sessionName, SlotUser(child.slot));
    }
    if (child.control >= 0) {
      ::close(child.control);
    }
    slots_[child.slot] = false;
    children_.erase(it);
  }

  void Stop() {
    for (const ListeningSocket& listener : listeners_) {
      ::close(listener.fd);
    }
    waits_.CloseAll();
    Say("stopping: " + std::to_string(children_.size()) + " connections told to end");
    for (const auto& [pid, child] : children_) {
      ::kill(pid, SIGTERM);
    }
    const std::int64_t deadline = NowMs() + kStopGraceSeconds * 1000LL;
    while (!children_.empty() && NowMs() < deadline) {
      // Forms may still ask to start while their connections end; they are told no.
      for (auto& [pid, child] : children_) {
        pollfd control{child.control, POLLIN, 0};
        if (child.control >= 0 && ::poll(&control, 1, 0) > 0) {
          Answer(pid);
        }
      }
      Reap(false);
      ::poll(nullptr, 0, 50);
    }
    for (const auto& [pid, child] : children_) {
      ::kill(pid, SIGKILL);
      if (child.first > 0) {
        ::kill(child.first, SIGKILL);
      }
    }
    while (!children_.empty()) {
      const std::size_t before = children_.size();
      Reap(true);
      if (children_.size() == before) {
        break;
      }
    }
    Say("stopped");
  }

  const DoorOptions& options_;
  ConnectionLimits limits_;
  RootFolder root_;
  bool runAs_ = false;
  bool diskFullSaid_ = false;
  Isolation isolation_ = Isolation::Shared;
  int programFds_[2] = {-1, -1};
  Fronts fronts_;
  SyscallFilter filter_;
  FrontSettings frontSettings_;
  ssh_bind bind_ = nullptr;
  std::vector<ListeningSocket> listeners_;
  std::string instance_;
  HeaderWaits waits_;
  std::map<int, Accepted> awaiting_;  // by socket, while its PROXY header is read
  bool draining_ = false;
  std::optional<std::int64_t> drainDeadline_;
  std::vector<bool> slots_;
  std::map<pid_t, Child> children_;   // by connection process
  std::map<pid_t, pid_t> sandboxes_;  // first process -> its connection process
};

}  // namespace

int RunDoorServer(const DoorOptions& options) {
  ssh_init();
  int result = 0;
  {
    DoorServer server(options);
    result = server.Run();
  }
  ssh_finalize();
  return result;
}

}  // namespace velmora::door
