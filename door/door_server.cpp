// The listener. It reads none of a client's protocol: each accepted connection is handed to a
// process of its own (door_session), and this one only counts, reaps and stops them. Behind a
// balancer it first takes the PROXY header off each connection, so that the limits, the log
// and SSH_CONNECTION all name the client, not the balancer.
#include "door/door_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "door/client_input.h"
#include "door/connection_limits.h"
#include "door/door_session.h"
#include "door/header_wait.h"
#include "door/host_key.h"
#include "door/listener.h"
#include "door/session_log.h"

namespace velmora::door {

namespace {

volatile sig_atomic_t stopSignals = 0;  // SIGTERM and SIGINT, counted
volatile sig_atomic_t drainSignal = 0;  // SIGUSR1
void OnStop(int) { stopSignals = stopSignals + 1; }
void OnDrain(int) { drainSignal = 1; }
void OnChild(int) {}

// Connections turned away by the limits are still answered in SSH, by a process each, but only
// this many at once; beyond that they are closed unanswered.
constexpr int kRefusersPerSession = 1;
// How long sessions have to end after they were told the server stops.
constexpr int kStopGraceSeconds = 15;
// Connections taken off the queue in one round, so the waits and the reaping keep their turn.
constexpr int kAcceptsPerRound = 64;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Say(const std::string& text) {
  const std::string line = "velmora-door: " + text + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

struct Child {
  std::string address;
  std::string folder;  // empty for a refused connection
};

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

class DoorServer {
 public:
  explicit DoorServer(const DoorOptions& options)
      : options_(options), limits_(options.maxSessions, options.perAddress) {}
  ~DoorServer() {
    if (bind_ != nullptr) {
      ssh_bind_free(bind_);
    }
  }

  int Run() {
    if (!Prepare()) {
      return 1;
    }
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
      std::vector<pollfd> fds;
      if (listen_ >= 0) {
        fds.push_back({listen_, POLLIN, 0});
      }
      const std::size_t first = fds.size();
      waits_.AppendPollFds(&fds);
      if (::poll(fds.data(), fds.size(), 500) > 0 && listen_ >= 0 && fds[0].revents != 0) {
        Accept(kAcceptsPerRound);
      }
      for (const HeaderResult& result : waits_.Advance(fds.data() + first, NowMs())) {
        Proxied(result);
      }
      Reap(false);
    }
    Stop();
    return 0;
  }

 private:
  bool Prepare() {
    std::error_code failed;
    std::filesystem::create_directories(options_.root, failed);
    settings_.root = std::filesystem::canonical(options_.root, failed).string();
    if (failed) {
      Say("cannot use " + options_.root + " as the root folder: " + failed.message());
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
      settings_.runAs = RunAs{user->pw_uid, user->pw_gid};
    }
    // Only we list the sessions; a form reaches its own folder by its name.
    const std::string sessions = settings_.root + "/sessions";
    ::mkdir(sessions.c_str(), 0711);
    if (::chmod(sessions.c_str(), settings_.runAs ? 0711 : 0700) != 0) {
      Say("cannot make " + sessions + ": " + std::strerror(errno));
      return false;
    }
    std::string error;
    settings_.programFds[0] = OpenProgram(options_.joinform, "joinform", &error);
    settings_.programFds[1] = OpenProgram(options_.orderform, "orderform", &error);
    if (settings_.programFds[0] < 0 || settings_.programFds[1] < 0) {
      Say(error);
      return false;
    }
    HostKey key = LoadOrMakeHostKey(settings_.root);
    if (!key.error.empty()) {
      Say(key.error);
      return false;
    }
    Say(std::string(key.made ? "made a new host key " : "host key ") + key.fingerprint + " in " +
        settings_.root + "/host_ed25519");
    bind_ = ssh_bind_new();
    if (ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key.key) != SSH_OK) {
      Say("cannot use the host key");
      return false;
    }
    settings_.isolation = ProbeIsolation();
    settings_.maxSessions = options_.maxSessions;
    settings_.authSeconds = options_.authSeconds;
    settings_.idleSeconds = options_.idleSeconds;
    settings_.sessionSeconds = options_.sessionSeconds;
    settings_.inputBytesPerSecond = options_.inputBytesPerSecond;
    Say(std::string("sessions: ") + std::string(IsolationText(settings_.isolation)));
    const Listener listener = OpenListener(options_);
    if (listener.fd < 0) {
      Say(listener.error);
      return false;
    }
    listen_ = listener.fd;
    // The port as bound, so port 0 (any free one) can be found in the log.
    Say("listening on " + listener.address +
        (listener.fromSystemd ? ", the socket systemd passed" : ""));
    if (options_.proxyProtocol) {
      Say("every connection starts with a PROXY header; instance " + instance_);
    }

    struct sigaction stop {};
    stop.sa_handler = OnStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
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

  // Takes up to `most` connections off the queue; false once it is empty.
  bool Accept(int most) {
    for (int i = 0; i < most; ++i) {
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      const int socket =
          ::accept4(listen_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
      if (socket < 0) {
        return false;
      }
      if (!options_.proxyProtocol) {
        sockaddr_storage local{};
        length = sizeof local;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
        Serve(socket, peer, local);
      } else if (waits_.size() >= static_cast<std::size_t>(options_.maxSessions)) {
        std::string port;
        const std::string address = Numeric(peer, &port);
        ::close(socket);
        LogRefused(address + ":" + port, "refused: too many waiting");
      } else {
        waits_.Add(socket, NowMs());
      }
    }
    return true;
  }

  // A connection from the balancer whose header has been read: a health check ends here
  // unseen, one without a valid header is refused, the rest are served as the header's client.
  void Proxied(const HeaderResult& result) {
    if (result.header && result.header->local) {
      ::close(result.socket);
      return;
    }
    if (!result.header) {
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      ::getpeername(result.socket, reinterpret_cast<sockaddr*>(&peer), &length);
      std::string port;
      const std::string address = Numeric(peer, &port);
      ::close(result.socket);
      LogRefused(address + ":" + port, "refused: " + std::string(result.why));
      return;
    }
    Serve(result.socket, result.header->source, result.header->destination);
  }

  // Stops taking connections: those already in the queue are served, then the listener is
  // closed; the sessions run on until they end or the deadline comes.
  void Drain(std::optional<std::int64_t> deadlineMs) {
    draining_ = true;
    drainDeadline_ = deadlineMs;
    while (Accept(kAcceptsPerRound)) {
    }
    ::close(listen_);
    listen_ = -1;
    Say("draining: " + std::to_string(limits_.active()) + " sessions run on; no new connections" +
        (deadlineMs ? ", at most " + std::to_string(options_.drainSeconds) + " s" : ""));
  }

  void Serve(int socket, const sockaddr_storage& peer, const sockaddr_storage& local) {
    Connection connection;
    connection.socket = socket;
    std::string port;
    const std::string address = Numeric(peer, &port);
    connection.client = address + ":" + port;
    std::string localPort;
    const std::string localAddress = Numeric(local, &localPort);
    connection.environment = address + " " + port + " " + localAddress + " " + localPort;

    connection.refusal = limits_.Admit(address);
    if (connection.refusal && refusers_ >= options_.maxSessions * kRefusersPerSession) {
      ::close(socket);
      LogRefused(connection.client, "refused: too many waiting");
      return;
    }
    Child record{address, {}};
    if (!connection.refusal) {
      record.folder = MakeSessionFolder(&connection.sessionName);
      if (record.folder.empty()) {
        limits_.Release(address);
        ::close(socket);
        return;
      }
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (listen_ >= 0) {
        ::close(listen_);
      }
      for (int signal : {SIGTERM, SIGINT, SIGUSR1, SIGCHLD}) {
        std::signal(signal, SIG_DFL);
      }
      ::_exit(ServeConnection(bind_, settings_, connection));
    }
    ::close(socket);
    if (pid < 0) {
      Forget(record);
      return;
    }
    if (connection.refusal) {
      ++refusers_;
    }
    children_[pid] = record;
  }

  std::string MakeSessionFolder(std::string* name) {
    const std::string stamp = SessionStamp();
    for (int attempt = 0; attempt < 1000; ++attempt) {
      *name = stamp + "-" + instance_ + "-" + std::to_string(++counter_);
      const std::string folder = settings_.root + "/sessions/" + *name;
      if (::mkdir(folder.c_str(), 0700) == 0) {
        if (settings_.runAs &&
            ::chown(folder.c_str(), settings_.runAs->uid, settings_.runAs->gid) != 0) {
          ::rmdir(folder.c_str());
          return {};
        }
        return folder;
      }
      if (errno != EEXIST) {
        Say("cannot make " + folder + ": " + std::strerror(errno));
        return {};
      }
    }
    return {};
  }

  void Forget(const Child& child) {
    if (child.folder.empty()) {
      --refusers_;
      return;
    }
    limits_.Release(child.address);
    ::rmdir(child.folder.c_str());  // kept only when the form saved something
  }

  void Reap(bool wait) {
    for (;;) {
      int status = 0;
      const pid_t pid = ::waitpid(-1, &status, wait ? 0 : WNOHANG);
      if (pid <= 0) {
        return;
      }
      const auto it = children_.find(pid);
      if (it != children_.end()) {
        Forget(it->second);
        children_.erase(it);
      }
      wait = false;
    }
  }

  void LogRefused(const std::string& client, const std::string& ending) {
    SessionRecord record;
    record.endedAt = std::time(nullptr);
    record.client = client;
    record.program = "-";
    record.ending = ending;
    const std::string line = SessionLogLine(record) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  }

  void Stop() {
    if (listen_ >= 0) {
      ::close(listen_);
    }
    waits_.CloseAll();
    Say("stopping: " + std::to_string(children_.size()) + " connections told to end");
    for (const auto& [pid, child] : children_) {
      ::kill(pid, SIGTERM);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kStopGraceSeconds);
    while (!children_.empty() && std::chrono::steady_clock::now() < deadline) {
      Reap(false);
      ::poll(nullptr, 0, 50);
    }
    for (const auto& [pid, child] : children_) {
      ::kill(pid, SIGKILL);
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
  DoorSettings settings_;
  ssh_bind bind_ = nullptr;
  int listen_ = -1;
  std::string instance_;
  HeaderWaits waits_;
  bool draining_ = false;
  std::optional<std::int64_t> drainDeadline_;
  int counter_ = 0;
  int refusers_ = 0;
  std::map<pid_t, Child> children_;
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
