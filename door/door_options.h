// velmora-door's command line. Every limit is an option; the defaults suit a small group's
// server. Parsing returns either the options or a message for the user.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "door/connection_limits.h"

namespace velmora::door {

struct DoorOptions {
  std::string listenHost = "127.0.0.1";
  std::string listenPort = "2222";
  std::string telnetHost;  // empty: no telnet listener
  std::string telnetPort;
  std::string root = ".";
  std::string user = "nobody";  // whom the forms run as when the server is root
  std::string joinform;         // empty: beside the velmora-door binary
  std::string orderform;
  int maxSessions = 64;
  int perAddress = 4;
  StartupLimits startups;  // connections not logged in yet
  int authSeconds = 15;
  int idleSeconds = 10 * 60;
  int sessionSeconds = 60 * 60;
  int inputBytesPerSecond = 4096;
  int backlog = 1024;
  bool proxyProtocol = false;  // every connection starts with a PROXY header from the balancer
  std::string instance;        // in every session folder's name; empty: the host name
  int drainSeconds = 0;        // how long SIGTERM lets running sessions finish
  // Run by root, each connection and its form run as a uid of their own from this range
  // (one per place: --max-sessions plus the startups' full bound), checked unused at start.
  int uidBase = 2000000000;
  // What the kept sessions may take of ROOT's disk in all, and the free space below which no
  // session starts, in MiB.
  int maxDiskMiB = 1024;
  int minFreeMiB = 256;
};

struct OptionsMessage {
  std::string text;
  int exitCode;  // 0 for --help and --version, 2 for a mistake
};

std::variant<DoorOptions, OptionsMessage> ParseDoorOptions(const std::vector<std::string>& args);

// "HOST:PORT" or "[IPV6]:PORT"; nullopt when malformed.
struct ListenAddress {
  std::string host;
  std::string port;
};
std::optional<ListenAddress> ParseListenAddress(const std::string& text);

// "START:RATE:FULL" as OpenSSH's MaxStartups: 0 < START <= FULL, RATE a percentage.
std::optional<StartupLimits> ParseStartups(const std::string& text);

}  // namespace velmora::door
