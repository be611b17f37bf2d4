// Reading a PROXY protocol header.
//
// Version 2, binary, all numbers big-endian:
//   0..11   signature 0D 0A 0D 0A 00 0D 0A 51 55 49 54 0A
//   12      version (high nibble, 2) and command (low nibble: 0 LOCAL, 1 PROXY)
//   13      address family (high nibble: 0 unspecified, 1 IPv4, 2 IPv6, 3 Unix) and transport
//           (low nibble: 0 unspecified, 1 stream, 2 datagram)
//   14..15  length of what follows
//   16..    IPv4: source, destination (4 bytes each), source port, destination port (2 each);
//           IPv6: the same with 16-byte addresses; then type-length-value extensions, skipped
// A LOCAL header's addresses, if any, are skipped unread.
//
// Version 1, one line of at most 107 bytes with its CR LF:
//   "PROXY TCP4 SOURCE DESTINATION SPORT DPORT\r\n" (TCP6 for IPv6), or "PROXY UNKNOWN...\r\n"
//   where everything after UNKNOWN is ignored.
#include "door/proxy_header.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>
#include <string>

namespace velmora::door {

namespace {

constexpr std::string_view kSignature("\r\n\r\n\0\r\nQUIT\n", 12);
constexpr std::string_view kTextStart = "PROXY ";
constexpr std::size_t kMaxTextLine = 107;

// Whether the bytes so far and `whole` agree as far as both go.
bool AgreesWith(std::string_view bytes, std::string_view whole) {
  return whole.substr(0, bytes.size()) == bytes.substr(0, whole.size());
}

int Byte(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }
int Word(std::string_view bytes, std::size_t at) {
  return Byte(bytes, at) << 8 | Byte(bytes, at + 1);
}

void SetIpv4(sockaddr_storage* out, const char* address, int port) {
  auto* in = reinterpret_cast<sockaddr_in*>(out);
  in->sin_family = AF_INET;
  std::memcpy(&in->sin_addr, address, 4);
  in->sin_port = htons(static_cast<std::uint16_t>(port));
}

void SetIpv6(sockaddr_storage* out, const char* address, int port) {
  auto* in = reinterpret_cast<sockaddr_in6*>(out);
  in->sin6_family = AF_INET6;
  std::memcpy(&in->sin6_addr, address, 16);
  in->sin6_port = htons(static_cast<std::uint16_t>(port));
}

ProxyVerdict ReadBinary(std::string_view bytes) {
  if (bytes.size() < 16) {
    return ProxyNeedMore{};
  }
  const int version = Byte(bytes, 12) >> 4;
  const int command = Byte(bytes, 12) & 0x0f;
  const int family = Byte(bytes, 13) >> 4;
  const int transport = Byte(bytes, 13) & 0x0f;
  const std::size_t length = 16 + static_cast<std::size_t>(Word(bytes, 14));
  if (version != 2 || command > 1) {
    return ProxyInvalid{"unknown proxy header version or command"};
  }
  if (length > kMaxProxyHeader) {
    return ProxyInvalid{"proxy header too long"};
  }
  if (bytes.size() < length) {
    return ProxyNeedMore{};
  }
  ProxyHeader header;
  header.length = length;
  if (command == 0) {
    header.local = true;
    return header;
  }
  const char* body = bytes.data() + 16;
  if (transport != 1 || (family != 1 && family != 2)) {
    return ProxyInvalid{"proxy header without a TCP client address"};
  }
  const std::size_t side = family == 1 ? 4 : 16;
  if (length - 16 < 2 * side + 4) {
    return ProxyInvalid{"proxy header too short for its addresses"};
  }
  const int sourcePort = Word(bytes, 16 + 2 * side);
  const int destinationPort = Word(bytes, 16 + 2 * side + 2);
  if (family == 1) {
    SetIpv4(&header.source, body, sourcePort);
    SetIpv4(&header.destination, body + side, destinationPort);
  } else {
    SetIpv6(&header.source, body, sourcePort);
    SetIpv6(&header.destination, body + side, destinationPort);
  }
  return header;
}

// A port as the text line gives it: decimal, no sign, no leading zero.
bool TextPort(std::string_view text, int* port) {
  if (text.empty() || text.size() > 5 || (text.size() > 1 && text.front() == '0')) {
    return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *port);
  return error == std::errc() && end == text.data() + text.size() && *port <= 65535;
}

bool TextAddress(int family, std::string_view text, int port, sockaddr_storage* out) {
  char address[16];
  if (text.size() > 45 || ::inet_pton(family, std::string(text).c_str(), address) != 1) {
    return false;
  }
  family == AF_INET ? SetIpv4(out, address, port) : SetIpv6(out, address, port);
  return true;
}

ProxyVerdict ReadText(std::string_view bytes) {
  const std::size_t end = bytes.substr(0, kMaxTextLine).find("\r\n");
  if (end == std::string_view::npos) {
    if (bytes.size() >= kMaxTextLine) {
      return ProxyInvalid{"proxy header line too long"};
    }
    return ProxyNeedMore{};
  }
  ProxyHeader header;
  header.length = end + 2;
  std::string_view rest = bytes.substr(kTextStart.size(), end - kTextStart.size());
  std::string_view fields[5];
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t space = i < 4 ? rest.find(' ') : std::string_view::npos;
    fields[i] = rest.substr(0, space);
    if (i == 0 && fields[0] == "UNKNOWN") {
      header.local = true;
      return header;
    }
    if (space == std::string_view::npos && i < 4) {
      return ProxyInvalid{"proxy header line with too few fields"};
    }
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  const int family = fields[0] == "TCP4" ? AF_INET : fields[0] == "TCP6" ? AF_INET6 : AF_UNSPEC;
  int sourcePort = 0;
  int destinationPort = 0;
  if (family == AF_UNSPEC || !TextPort(fields[3], &sourcePort) ||
      !TextPort(fields[4], &destinationPort) ||
      !TextAddress(family, fields[1], sourcePort, &header.source) ||
      !TextAddress(family, fields[2], destinationPort, &header.destination)) {
    return ProxyInvalid{"malformed proxy header line"};
  }
  return header;
}

}  // namespace

ProxyVerdict ReadProxyHeader(std::string_view bytes) {
  if (bytes.empty()) {
    return ProxyNeedMore{};
  }
  if (AgreesWith(bytes, kSignature)) {
    return bytes.size() < kSignature.size() ? ProxyVerdict{ProxyNeedMore{}} : ReadBinary(bytes);
  }
  if (AgreesWith(bytes, kTextStart)) {
    return bytes.size() < kTextStart.size() ? ProxyVerdict{ProxyNeedMore{}} : ReadText(bytes);
  }
  return ProxyInvalid{"no proxy header"};
}

}  // namespace velmora::door
