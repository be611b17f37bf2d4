// The one line each connection leaves on the server's standard error:
//   2026-12-24T17:30:05Z 127.0.0.1:51234 joinform exit 0 saved VEL_ART.APP 63s
// time (UTC, when it ended), client address and port, program ("-" before a login), how it
// ended, the files the session's folder holds ("saved -" for none) and the duration. Nothing a
// client typed goes into it: the login name appears only as the program it chose.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace velmora::door {

struct SessionRecord {
  std::time_t endedAt = 0;
  std::string client;   // "ADDRESS:PORT"
  std::string program;  // "joinform", "orderform" or "-"
  std::string ending;   // "exit 0", "signal HUP", "idle", "refused: ...", ...
  std::vector<std::string> files;
  std::int64_t durationMs = 0;
};

std::string SessionLogLine(const SessionRecord& record);

}  // namespace velmora::door
