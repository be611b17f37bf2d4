// Formatting the per-connection log line.
#include "door/session_log.h"

namespace velmora::door {

// Builds one space-separated line from a finished connection's record, with the end time in UTC
// and "-" standing for no files.
std::string SessionLogLine(const SessionRecord& record) {
  std::tm utc{};
  gmtime_r(&record.endedAt, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = std::string(stamp) + " " + record.client + " " + record.program + " " +
                     record.ending + " saved";
  if (record.files.empty()) {
    line += " -";
  }
  for (const std::string& file : record.files) {
    line += " " + file;
  }
  // Adding 50 rounds to the nearest tenth: 63449 ms gives 634, printed as 63.4s.
  const std::int64_t tenths = (record.durationMs + 50) / 100;
  line += " " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "s";
  return line;
}

}  // namespace velmora::door
