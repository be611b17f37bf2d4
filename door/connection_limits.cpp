// Counting startups and sessions over all clients and per client.
#include "door/connection_limits.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace velmora::door {

namespace {

// A key seen for the first time starts at zero, since operator[] inserts it. Each call raises both
// numbers by one, so the total stays the sum of the map's values.
void Count(std::map<std::string, int>& counts, const std::string& key, int* total) {
  ++counts[key];
  ++*total;
}

// The key must still be counted, so each call has to pair with one earlier Count. An entry that
// falls to zero is erased, which keeps the map no larger than the number of addresses connected
// now.
void Uncount(std::map<std::string, int>& counts, const std::string& key, int* total) {
  const auto it = counts.find(key);
  assert(it != counts.end() && it->second > 0 && *total > 0);
  --*total;
  if (--it->second == 0) {
    counts.erase(it);
  }
}

// Uses find, not operator[], so asking about an unknown address adds no entry.
int CountOf(const std::map<std::string, int>& counts, const std::string& key) {
  const auto it = counts.find(key);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace

// A family other than IPv4 or IPv6 gets the shared key "?", so such callers are counted together.
std::string AddressKey(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                sizeof text);
    return text;
  }
  if (address->sa_family != AF_INET6) {
    return text;
  }
  in6_addr bytes = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&bytes)) {
    ::inet_ntop(AF_INET, &bytes.s6_addr[12], text, sizeof text);
    return text;
  }
  // One household or hosting customer is given a /64; its 2^64 addresses are one caller.
  std::memset(&bytes.s6_addr[8], 0, 8);
  ::inet_ntop(AF_INET6, &bytes, text, sizeof text);
  return std::string(text) + "/64";
}

std::optional<Refusal> ConnectionLimits::AdmitStartup(const std::string& key, int roll) {
  const StartupLimits& s = startups_;
  if (startupCount_ >= s.full) {
    return kTooManyStarting;
  }
  // With 10:30:100 and 55 startups the bound is 30 + 70 * 45 / 90 = 65, so rolls 0 to 64 are
  // refused.
  if (startupCount_ >= s.start &&
      roll < s.rate + (100 - s.rate) * (startupCount_ - s.start) / std::max(1, s.full - s.start)) {
    return kTooManyStarting;
  }
  if (CountOf(startupsByAddress_, key) >= s.perAddress) {
    return kAddressStarting;
  }
  Count(startupsByAddress_, key, &startupCount_);
  return std::nullopt;
}

std::optional<Refusal> ConnectionLimits::AdmitSession(const std::string& key) {
  if (sessionCount_ >= maxSessions_) {
    return kServerFull;
  }
  if (CountOf(sessionsByAddress_, key) >= perAddress_) {
    return kAddressFull;
  }
  // Only reached on admission: after a refusal above, the startup is still counted and the caller
  // must end it with EndStartup.
  EndStartup(key);
  Count(sessionsByAddress_, key, &sessionCount_);
  return std::nullopt;
}

void ConnectionLimits::EndStartup(const std::string& key) {
  Uncount(startupsByAddress_, key, &startupCount_);
}

void ConnectionLimits::EndSession(const std::string& key) {
  Uncount(sessionsByAddress_, key, &sessionCount_);
}

}  // namespace velmora::door
