// Counting connections over all clients and per client address.
#include "door/connection_limits.h"

#include <cassert>

namespace velmora::door {

std::optional<Refusal> ConnectionLimits::Admit(const std::string& address) {
  if (active_ >= maxSessions_) {
    return kServerFull;
  }
  int& count = byAddress_[address];
  if (count >= perAddress_) {
    return kAddressFull;
  }
  ++count;
  ++active_;
  return std::nullopt;
}

void ConnectionLimits::Release(const std::string& address) {
  const auto it = byAddress_.find(address);
  assert(it != byAddress_.end() && it->second > 0 && active_ > 0);
  --active_;
  if (--it->second == 0) {
    byAddress_.erase(it);
  }
}

}  // namespace velmora::door
