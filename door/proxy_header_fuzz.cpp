// libFuzzer target for the PROXY header reader: any bytes as what a connection starts with. A
// header found is no longer than what came and reads the same from exactly its own bytes, every
// shorter part of it asks for more, and a client's address is an IP one; waiting for more ends
// before the longest header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "door/proxy_header.h"

namespace {

using velmora::door::ProxyHeader;
using velmora::door::ProxyNeedMore;

bool Same(const ProxyHeader& a, const ProxyHeader& b) {
  return a.length == b.length && a.local == b.local &&
         std::memcmp(&a.source, &b.source, sizeof a.source) == 0 &&
         std::memcmp(&a.destination, &b.destination, sizeof a.destination) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora::door;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ProxyVerdict verdict = ReadProxyHeader(bytes);
  if (std::holds_alternative<ProxyNeedMore>(verdict) && size >= kMaxProxyHeader) {
    std::abort();
  }
  const auto* header = std::get_if<ProxyHeader>(&verdict);
  if (header == nullptr) {
    return 0;
  }
  if (header->length == 0 || header->length > size || header->length > kMaxProxyHeader) {
    std::abort();
  }
  const ProxyVerdict exact = ReadProxyHeader(bytes.substr(0, header->length));
  if (!std::holds_alternative<ProxyHeader>(exact) || !Same(std::get<ProxyHeader>(exact), *header)) {
    std::abort();
  }
  for (std::size_t cut = 0; cut < header->length; ++cut) {
    if (!std::holds_alternative<ProxyNeedMore>(ReadProxyHeader(bytes.substr(0, cut)))) {
      std::abort();
    }
  }
  const int family = header->source.ss_family;
  if (header->local
          ? family != AF_UNSPEC
          : (family != AF_INET && family != AF_INET6) || header->destination.ss_family != family) {
    std::abort();
  }
  return 0;
}
