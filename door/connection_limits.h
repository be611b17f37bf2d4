// Who may connect now, counted as OpenSSH counts: connections that have not logged in yet
// ("startups") apart from sessions. Startups are bounded overall with a random early drop
// (from `start` on, `rate` percent of newcomers are closed, rising to all at `full`) and per
// address; sessions are bounded overall and per address. An address is counted as the caller
// it stands for: an IPv4-mapped IPv6 address as its IPv4 address, an IPv6 caller by its /64.
#pragma once

#include <sys/socket.h>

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
// A form that cannot start and a server on its way down, told by the monitor or by a
// connection process.
inline constexpr Refusal kCannotStart = {"velmora-door: the form cannot start; sorry",
                                         "could not start"};
inline constexpr Refusal kServerStopping = {
    "velmora-door: the server is shutting down; the session has ended", "server stopped"};
// Startups turned away are closed unanswered, as OpenSSH does: answering costs a handshake.
inline constexpr Refusal kTooManyStarting = {"", "too many logging in"};
inline constexpr Refusal kAddressStarting = {"", "address logging in too often"};

struct StartupLimits {
  int start = 10;
  int rate = 30;  // percent
  int full = 100;
  int perAddress = 3;
  bool operator==(const StartupLimits&) const = default;
};

// The key an address is counted by.
std::string AddressKey(const sockaddr* address);

class ConnectionLimits {
 public:
  ConnectionLimits(int maxSessions, int perAddress, StartupLimits startups)
      : maxSessions_(maxSessions), perAddress_(perAddress), startups_(startups) {}

  // A new connection, counted as a startup when admitted. `roll` is a random number in 0..99.
  std::optional<Refusal> AdmitStartup(const std::string& key, int roll);
  // Its login: when admitted, the startup becomes a session.
  std::optional<Refusal> AdmitSession(const std::string& key);
  void EndStartup(const std::string& key);
  void EndSession(const std::string& key);
  int startups() const { return startupCount_; }
  int sessions() const { return sessionCount_; }

 private:
  int maxSessions_;
  int perAddress_;
  StartupLimits startups_;
  int startupCount_ = 0;
  int sessionCount_ = 0;
  std::map<std::string, int> startupsByAddress_;
  std::map<std::string, int> sessionsByAddress_;
};

}  // namespace velmora::door
