// The listening sockets: systemd's, told apart by their names, or the door's own.
#include "door/listener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace velmora::door {
namespace {

enum class Kind { Listening, Datagram };

int MakeSocket(Kind kind) {
  const int fd = ::socket(AF_INET, kind == Kind::Listening ? SOCK_STREAM : SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (kind == Kind::Listening) {
    ::listen(fd, 4);
  }
  return fd;
}

// Puts sockets of the given kinds on descriptors 3, 4, ... as systemd does, with the variables
// it sets, and gives back whatever held those descriptors afterwards.
class PassedSockets {
 public:
  PassedSockets(const std::vector<Kind>& kinds, const char* count, const char* names,
                bool forUs = true) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const int target = 3 + static_cast<int>(i);
      saved_.push_back(::fcntl(target, F_DUPFD_CLOEXEC, 100));  // -1 when it was free
      const int fd = MakeSocket(kinds[i]);
      if (fd != target) {  // the socket may have got the free descriptor itself
        ::dup2(fd, target);
        ::close(fd);
      }
    }
    const std::string pid = std::to_string(forUs ? ::getpid() : ::getpid() + 1);
    ::setenv("LISTEN_PID", pid.c_str(), 1);
    ::setenv("LISTEN_FDS", count, 1);
    if (names != nullptr) {
      ::setenv("LISTEN_FDNAMES", names, 1);
    } else {
      ::unsetenv("LISTEN_FDNAMES");
    }
  }
  ~PassedSockets() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      const int target = 3 + static_cast<int>(i);
      if (saved_[i] >= 0) {
        ::dup2(saved_[i], target);
        ::close(saved_[i]);
      } else {
        ::close(target);
      }
    }
    for (const char* name : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"}) {
      ::unsetenv(name);
    }
  }

 private:
  std::vector<int> saved_;
};

std::vector<Protocol> Protocols(const Listeners& listeners) {
  std::vector<Protocol> protocols;
  for (const ListeningSocket& socket : listeners.sockets) {
    protocols.push_back(socket.protocol);
  }
  return protocols;
}

TEST(Listeners, SystemdsSocketsByName) {
  using enum Protocol;
  using enum Kind;
  struct Case {
    std::vector<Kind> kinds;
    const char* count;
    const char* names;
    std::vector<Protocol> protocols;  // empty: refused with `error`
    const char* error;
  };
  const Case cases[] = {
      {{Listening, Listening}, "2", "ssh:telnet", {Ssh, Telnet}, ""},
      {{Listening, Listening}, "2", "telnet:velmora-door.socket", {Telnet, Ssh}, ""},
      // Without names, or with fewer than sockets, the rest speak SSH.
      {{Listening}, "1", nullptr, {Ssh}, ""},
      {{Listening, Listening, Listening}, "3", "telnet", {Telnet, Ssh, Ssh}, ""},
      // A name is the whole field: neither a prefix nor a longer name means telnet.
      {{Listening, Listening}, "2", "telnets:tel", {Ssh, Ssh}, ""},
      {{Listening, Datagram}, "2", "ssh:telnet", {}, "socket 2 systemd passed is not"},
      {{Listening}, "0", "ssh", {}, "systemd passed 0 sockets"},
      {{Listening}, "1x", "ssh", {}, "systemd passed 1x sockets"},
      {{Listening}, "17", "ssh", {}, "systemd passed 17 sockets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.count) + " " + (c.names != nullptr ? c.names : "(no names)"));
    const PassedSockets passed(c.kinds, c.count, c.names);
    DoorOptions options;
    options.listenPort = "0";
    options.telnetHost = "127.0.0.1";
    options.telnetPort = "0";
    const Listeners listeners = OpenListeners(options);
    EXPECT_TRUE(listeners.fromSystemd);
    EXPECT_EQ(Protocols(listeners), c.protocols);
    EXPECT_NE(listeners.error.find(c.error), std::string::npos) << listeners.error;
    for (const ListeningSocket& socket : listeners.sockets) {
      EXPECT_EQ(socket.fd, 3 + (&socket - listeners.sockets.data()));
      EXPECT_NE(::fcntl(socket.fd, F_GETFL) & O_NONBLOCK, 0);
      EXPECT_NE(::fcntl(socket.fd, F_GETFD) & FD_CLOEXEC, 0);
      EXPECT_EQ(socket.address.rfind("127.0.0.1:", 0), 0U) << socket.address;
    }
    // Nothing the door starts later sees them.
    EXPECT_EQ(std::getenv("LISTEN_FDS"), nullptr);
    EXPECT_EQ(std::getenv("LISTEN_FDNAMES"), nullptr);
  }
}

TEST(Listeners, OwnOnListenAndTelnetWhenSystemdPassedNoneToUs) {
  // Sockets meant for another process are not taken, nor are its variables removed.
  const PassedSockets passed({Kind::Listening}, "1", "telnet", /*forUs=*/false);
  DoorOptions options;
  options.listenPort = "0";
  options.telnetHost = "127.0.0.1";
  options.telnetPort = "0";
  Listeners listeners = OpenListeners(options);
  EXPECT_FALSE(listeners.fromSystemd);
  EXPECT_NE(std::getenv("LISTEN_FDS"), nullptr);
  ASSERT_EQ(Protocols(listeners), (std::vector{Protocol::Ssh, Protocol::Telnet}));
  for (const ListeningSocket& socket : listeners.sockets) {
    int reusePort = 0;
    socklen_t size = sizeof reusePort;
    ::getsockopt(socket.fd, SOL_SOCKET, SO_REUSEPORT, &reusePort, &size);
    EXPECT_NE(reusePort, 0) << "another door may bind beside it";
    EXPECT_NE(socket.address, "127.0.0.1:0");
    ::close(socket.fd);
  }
  // --listen none: telnet only.
  options.listenHost.clear();
  listeners = OpenListeners(options);
  ASSERT_EQ(Protocols(listeners), std::vector{Protocol::Telnet});
  ::close(listeners.sockets[0].fd);
  // A port taken by a socket without SO_REUSEPORT: nothing is left open, the error says where.
  const int taken = MakeSocket(Kind::Listening);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&bound), &length);
  options.listenHost = "127.0.0.1";
  options.telnetPort = std::to_string(ntohs(bound.sin_port));
  listeners = OpenListeners(options);
  EXPECT_TRUE(listeners.sockets.empty());
  EXPECT_EQ(listeners.error.rfind("cannot listen on 127.0.0.1:" + options.telnetPort, 0), 0U)
      << listeners.error;
  ::close(taken);
}

}  // namespace
}  // namespace velmora::door
