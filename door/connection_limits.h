// Who may start a connection now: at most `maxSessions` at once over all clients and
// `perAddress` from any one address. The server asks before it serves a connection and tells
// it when the connection has ended; refused connections are told why in the words below.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::door {

// What the client is told and what the log says.
struct Refusal {
  std::string_view line;
  std::string_view log;
  bool operator==(const Refusal&) const = default;
};
inline constexpr Refusal kServerFull = {
    "velmora-door: all places are taken right now; please try again in a few minutes",
    "server full"};
inline constexpr Refusal kAddressFull = {
    "velmora-door: too many sessions from your address at once; please finish one first",
    "address busy"};

class ConnectionLimits {
 public:
  ConnectionLimits(int maxSessions, int perAddress)
      : maxSessions_(maxSessions), perAddress_(perAddress) {}

  // nullopt when the connection is admitted (and counted); otherwise the line to send.
  std::optional<Refusal> Admit(const std::string& address);
  void Release(const std::string& address);
  int active() const { return active_; }

 private:
  int maxSessions_;
  int perAddress_;
  int active_ = 0;
  std::map<std::string, int> byAddress_;
};

}  // namespace velmora::door
