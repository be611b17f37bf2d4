// Reading the PROXY headers. Each read peeks at what has arrived: when that is not yet a whole
// header, all of it belongs to the header and is taken; once it is, exactly the rest of the
// header is taken. Peeking alone would leave the socket readable and the poll spinning.
#include "door/header_wait.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::door {

void HeaderWaits::Add(int socket, std::int64_t nowMs) {
  waits_.push_back({socket, nowMs + kHeaderWaitMs, {}});
}

void HeaderWaits::AppendPollFds(std::vector<pollfd>* fds) const {
  for (const Wait& wait : waits_) {
    fds->push_back({wait.socket, POLLIN, 0});
  }
}

std::optional<HeaderResult> HeaderWaits::Read(Wait& wait) {
  char peeked[kMaxProxyHeader];
  const ssize_t got =
      ::recv(wait.socket, peeked, kMaxProxyHeader - wait.bytes.size(), MSG_PEEK | MSG_DONTWAIT);
  if (got < 0) {
    if (errno == EAGAIN || errno == EINTR) {
      return std::nullopt;
    }
    return HeaderResult{wait.socket, std::nullopt, "connection lost before the proxy header"};
  }
  if (got == 0) {
    return HeaderResult{wait.socket, std::nullopt, "closed before the proxy header"};
  }
  const std::string seen = wait.bytes + std::string(peeked, static_cast<std::size_t>(got));
  const ProxyVerdict verdict = ReadProxyHeader(seen);
  if (const auto* invalid = std::get_if<ProxyInvalid>(&verdict)) {
    return HeaderResult{wait.socket, std::nullopt, invalid->why};
  }
  const auto* header = std::get_if<ProxyHeader>(&verdict);
  const std::size_t take =
      header ? header->length - wait.bytes.size() : seen.size() - wait.bytes.size();
  const ssize_t taken = ::recv(wait.socket, peeked, take, MSG_DONTWAIT);
  if (taken != static_cast<ssize_t>(take)) {
    return HeaderResult{wait.socket, std::nullopt, "connection lost in the proxy header"};
  }
  wait.bytes.append(peeked, take);
  if (header != nullptr) {
    return HeaderResult{wait.socket, *header, {}};
  }
  return std::nullopt;
}

std::vector<HeaderResult> HeaderWaits::Advance(std::span<const pollfd> ready,
                                               std::int64_t nowMs) {
  std::vector<HeaderResult> decided;
  std::vector<Wait> still;
  for (std::size_t i = 0; i < waits_.size(); ++i) {
    Wait& wait = waits_[i];
    std::optional<HeaderResult> result;
    if (i < ready.size() && ready[i].revents != 0) {
      result = Read(wait);
    }
    if (!result && nowMs >= wait.deadlineMs) {
      result = HeaderResult{wait.socket, std::nullopt, "no proxy header in time"};
    }
    if (result) {
      decided.push_back(*result);
    } else {
      still.push_back(std::move(wait));
    }
  }
  waits_ = std::move(still);
  return decided;
}

void HeaderWaits::CloseAll() {
  for (const Wait& wait : waits_) {
    ::close(wait.socket);
  }
  waits_.clear();
}

}  // namespace velmora::door
