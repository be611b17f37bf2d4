// Connections accepted from the balancer whose PROXY header has not all arrived yet. The
// listening process polls them beside its listener and never blocks on one: it takes exactly
// the header's bytes off each socket, so what follows is the protocol's, untouched, for the
// process that serves the connection.
#pragma once

#include <poll.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "door/proxy_header.h"

namespace velmora::door {

// The balancer sends the header as it connects; a connection silent for longer is not one.
inline constexpr std::int64_t kHeaderWaitMs = 5000;

struct HeaderResult {
  int socket = -1;
  std::optional<ProxyHeader> header;  // nullopt: refused, for `why`
  std::string_view why;
};

class HeaderWaits {
 public:
  std::size_t size() const { return waits_.size(); }
  void Add(int socket, std::int64_t nowMs);
  // One pollfd per waiting socket, in the order Advance expects them back.
  void AppendPollFds(std::vector<pollfd>* fds) const;
  // Reads what arrived on the sockets `ready` reports and ends the waits past their time;
  // every connection decided is returned once (its socket still open) and forgotten. Waits
  // added after `ready` was made (it is shorter then) are only timed.
  std::vector<HeaderResult> Advance(std::span<const pollfd> ready, std::int64_t nowMs);
  void CloseAll();

 private:
  struct Wait {
    int socket;
    std::int64_t deadlineMs;
    std::string bytes;  // taken off the socket: a header's start, never anything after it
  };
  std::optional<HeaderResult> Read(Wait& wait);
  std::vector<Wait> waits_;
};

}  // namespace velmora::door
