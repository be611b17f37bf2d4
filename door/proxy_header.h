// The PROXY protocol header a load balancer puts before a client's first byte, saying whom it
// forwards: version 2 (binary) and version 1 (one text line). Pure: bytes in, a verdict out.
// The caller peeks at what has arrived, asks, and once the header is whole takes exactly its
// length off the socket, so the protocol's bytes that follow stay unread for the front.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <string_view>
#include <variant>

namespace velmora::door {

// Whom a connection is for. A LOCAL header (version 2) or UNKNOWN (version 1) is the balancer
// speaking for itself, a health check: it carries no addresses.
struct ProxyHeader {
  std::size_t length = 0;  // bytes of the header, to take off the socket
  bool local = false;
  sockaddr_storage source{};  // the client; AF_INET or AF_INET6, or AF_UNSPEC when local
  sockaddr_storage destination{};
};
struct ProxyNeedMore {};
struct ProxyInvalid {
  std::string_view why;  // for the log
};
using ProxyVerdict = std::variant<ProxyHeader, ProxyNeedMore, ProxyInvalid>;

// The longest header we take; the balancer sends 28 or 52 bytes without extensions.
inline constexpr std::size_t kMaxProxyHeader = 16 + 2048;

ProxyVerdict ReadProxyHeader(std::string_view bytes);

}  // namespace velmora::door
