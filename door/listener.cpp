// Socket activation by hand: systemd sets LISTEN_PID to the pid it started and LISTEN_FDS to
// how many sockets it passed, numbered from 3. The door takes exactly one listening stream socket.
#include "door/listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velmora::door {

namespace {

constexpr int kFirstPassedFd = 3;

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

// Whether systemd passed sockets to this process; if so, the one taken or the error is set.
bool TakePassedSocket(ListeningSocket* listener) {
  const char* pid = std::getenv("LISTEN_PID");
  const char* count = std::getenv("LISTEN_FDS");
  if (pid == nullptr || count == nullptr || std::strtol(pid, nullptr, 10) != ::getpid()) {
    return false;
  }
  const std::string passed = count;
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  listener->fromSystemd = true;
  int type = 0;
  int listening = 0;
  socklen_t size = sizeof type;
  if (passed != "1") {
    listener->error = "systemd passed " + passed + " sockets; the door takes one";
  } else if (::getsockopt(kFirstPassedFd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 ||
             type != SOCK_STREAM ||
             ::getsockopt(kFirstPassedFd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 ||
             listening == 0) {
    listener->error = "the socket systemd passed is not a listening stream socket";
  } else {
    ::fcntl(kFirstPassedFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(kFirstPassedFd, F_SETFL, ::fcntl(kFirstPassedFd, F_GETFL) | O_NONBLOCK);
    listener->fd = kFirstPassedFd;
  }
  return true;
}

int OwnSocket(const DoorOptions& options, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (const int rc =
          ::getaddrinfo(options.listenHost.c_str(), options.listenPort.c_str(), &hints, &found);
      rc != 0) {
    *error = "cannot listen on " + options.listenHost + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    const int yes = 1;
    // Doors of the same user may share the port: the kernel spreads new connections over them.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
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

}  // namespace

ListeningSocket OpenListener(const DoorOptions& options) {
  ListeningSocket listener;
  if (!TakePassedSocket(&listener)) {
    listener.fd = OwnSocket(options, &listener.error);
  }
  if (listener.fd >= 0) {
    listener.address = BoundAddress(listener.fd);
  }
  return listener;
}

}  // namespace velmora::door
