// An Opl2Sink for tests: logs every write as "reg=value" (two upper-case hex digits each)
// and a reset as "reset", so expected register traffic reads like a chip trace.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "music/opl2_sink.h"

namespace velmora {

class FakeOpl2Sink final : public Opl2Sink {
 public:
  void Reset() override { log.push_back("reset"); }
  void Write(std::uint8_t reg, std::uint8_t value) override {
    char line[8];
    std::snprintf(line, sizeof line, "%02X=%02X", reg, value);
    log.push_back(line);
  }
  // The lines logged since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> lines;
    lines.swap(log);
    return lines;
  }

  std::vector<std::string> log;
};

}  // namespace velmora
