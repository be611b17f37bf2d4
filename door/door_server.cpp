// The listener. It never reads a byte from a client: each accepted connection is handed to a
// process of its own (door_session), and this one only counts, reaps and stops them.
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

#include "door/connection_limits.h"
#include "door/door_session.h"
#include "door/host_key.h"
#include "door/session_log.h"

namespace velmora::door {

namespace {

volatile sig_atomic_t stopSignal = 0;
void OnStop(int signal) { stopSignal = signal; }
void OnChild(int) {}

// Connections turned away by the limits are still answered in SSH, by a process each, but only
// this many at once; beyond that they are closed unanswered.
constexpr int kRefusersPerSession = 1;
// How long sessions have to end after they were told the server stops.
constexpr int kStopGraceSeconds = 15;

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

int Listen(const DoorOptions& options, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (const int rc =
          ::getaddrinfo(options.listenHost.c_str(), options.listenPort.c_str(), &hints, &found);
      rc != 0) {
    *error = std::string("cannot listen on ") + options.listenHost + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (fd >= 0 &&
        (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, options.backlog) != 0)) {
      *error = "cannot listen on " + options.listenHost + ":" + options.listenPort + ": " +
               std::strerror(errno);
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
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
    while (stopSignal == 0) {
      pollfd listening{listen_, POLLIN, 0};
      if (::poll(&listening, 1, 500) > 0) {
        Accept();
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
    listen_ = Listen(options_, &error);
    if (listen_ < 0) {
      Say(error);
      return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&bound), &length);
    std::string port;
    const std::string host = Numeric(bound, &port);
    // The port as bound, so port 0 (any free one) can be found in the log.
    Say("listening on " + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
        port);

    struct sigaction stop {};
    stop.sa_handler = OnStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    struct sigaction child {};
    child.sa_handler = OnChild;  // only to wake the poll
    child.sa_flags = SA_NOCLDSTOP;
    sigaction(SIGCHLD, &child, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }

  void Accept() {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int socket =
        ::accept4(listen_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (socket < 0) {
      return;
    }
    Connection connection;
    connection.socket = socket;
    std::string port;
    const std::string address = Numeric(peer, &port);
    connection.client = address + ":" + port;
    sockaddr_storage local{};
    length = sizeof local;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
    std::string localPort;
    const std::string localAddress = Numeric(local, &localPort);
    connection.environment = address + " " + port + " " + localAddress + " " + localPort;

    connection.refusal = limits_.Admit(address);
    if (connection.refusal && refusers_ >= options_.maxSessions * kRefusersPerSession) {
      ::close(socket);
      LogUnanswered(connection.client);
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
      ::close(listen_);
      for (int signal : {SIGTERM, SIGINT, SIGCHLD}) {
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
      *name = stamp + "-" + std::to_string(++counter_);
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

  void LogUnanswered(const std::string& client) {
    SessionRecord record;
    record.endedAt = std::time(nullptr);
    record.client = client;
    record.program = "-";
    record.ending = "refused: too many waiting";
    const std::string line = SessionLogLine(record) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  }

  void Stop() {
    ::close(listen_);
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
