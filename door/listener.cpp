// Socket activation by hand: systemd sets LISTEN_PID to the pid it started and LISTEN_FDS to
// how many sockets it passed, numbered from 3, and LISTEN_FDNAMES their names (each socket unit's
// FileDescriptorName=), colon-separated. Every one must be a listening stream socket.
#include "door/listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace velmora::door {

namespace {

// Produces the door's listening sockets, each with its protocol and a printable address. Sockets
// passed by systemd win outright: once TakePassedSockets finds them meant for this process, the
// configured hosts and ports are not looked at, even if the passed set is refused. Otherwise
// OwnSocket opens one socket for each host that is set. Either way the sockets are non-blocking
// and close on exec.
constexpr int kFirstPassedFd = 3;
constexpr long kMostPassed = 16;

std::string BoundAddress(int fd) {
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
      ::getnameinfo(reinterpret_cast<const sockaddr*>(&bound), length, host, sizeof host, port,
                    sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "?";
  }
  const std::string name = host;
  return (name.find(':') != std::string::npos ? "[" + name + "]" : name) + ":" + port;
}

// Returns exactly `count` names, padding with empty ones and dropping extras, so the caller can
// index by socket. "ssh:telnet" with count 3 gives "ssh", "telnet" and "".
std::vector<std::string> Names(const char* joined, std::size_t count) {
  std::vector<std::string> names;
  std::string rest = joined != nullptr ? joined : "";
  while (names.size() < count) {
    const std::size_t colon = rest.find(':');
    names.push_back(rest.substr(0, colon));
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return names;
}

// Whether systemd passed sockets to this process; if so, the ones taken or the error are set.
bool TakePassedSockets(Listeners* listeners) {
  const char* pid = std::getenv("LISTEN_PID");
  const char* count = std::getenv("LISTEN_FDS");
  // Variables inherited from a parent carry another pid and are ignored.
  if (pid == nullptr || count == nullptr || std::strtol(pid, nullptr, 10) != ::getpid()) {
    return false;
  }
  char* end = nullptr;
  const long passed = std::strtol(count, &end, 10);
  const std::vector<std::string> names =
      Names(std::getenv("LISTEN_FDNAMES"), passed > 0 && passed <= kMostPassed ? passed : 0);
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  listeners->fromSystemd = true;
  // The end check refuses text after the number, such as "2x"; an empty count parses as 0 and
  // fails the range.
  if (*end != '\0' || passed < 1 || passed > kMostPassed) {
    listeners->error = std::string("systemd passed ") + count + " sockets; the door takes 1 to " +
                       std::to_string(kMostPassed);
    return true;
  }
  for (int fd = kFirstPassedFd; fd < kFirstPassedFd + passed; ++fd) {
    int type = 0;
    int listening = 0;
    socklen_t size = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM ||
        ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening == 0) {
      // Counted from 1 in the message: descriptor 4 is socket 2.
      listeners->error = "socket " + std::to_string(fd - kFirstPassedFd + 1) +
                         " systemd passed is not a listening stream socket";
      listeners->sockets.clear();
      return true;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Only the exact name "telnet" selects Telnet; an absent or different name means SSH.
    const bool telnet = names[fd - kFirstPassedFd] == "telnet";
    listeners->sockets.push_back({fd, telnet ? Protocol::Telnet : Protocol::Ssh, BoundAddress(fd)});
  }
  return true;
}

int OwnSocket(const std::string& host, const std::string& port, int backlog, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    *error = "cannot listen on " + host + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  // Tries the resolved addresses in order and stops at the first that binds and listens, so a host
  // with several addresses still yields one socket.
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    const int yes = 1;
    // Doors of the same user may share the port: the kernel spreads new connections over them.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    if (fd >= 0 && (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, backlog) != 0)) {
      *error = "cannot listen on " + host + ":" + port + ": " + std::strerror(errno);
      ::close(fd);
      // Back to -1 so the loop goes on to the next address, or the caller sees failure after the
      // last.
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

}  // namespace

Listeners OpenListeners(const DoorOptions& options) {
  Listeners listeners;
  if (TakePassedSockets(&listeners)) {
    return listeners;
  }
  for (const auto& [host, port, protocol] :
       {std::tuple{options.listenHost, options.listenPort, Protocol::Ssh},
        std::tuple{options.telnetHost, options.telnetPort, Protocol::Telnet}}) {
    if (host.empty()) {
      continue;  // --listen none, or no --telnet
    }
    const int fd = OwnSocket(host, port, options.backlog, &listeners.error);
    if (fd < 0) {
      // All or nothing: if Telnet cannot be opened, the SSH socket opened before it is closed too.
      for (const ListeningSocket& opened : listeners.sockets) {
        ::close(opened.fd);
      }
      listeners.sockets.clear();
      return listeners;
    }
    listeners.sockets.push_back({fd, protocol, BoundAddress(fd)});
  }
  return listeners;
}

}  // namespace velmora::door
