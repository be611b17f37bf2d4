// The bytes a client may type per second: a bucket that holds one second's worth and refills
// continuously, so a paste of a line goes through while a flood is caught within a second.
// Time comes in as milliseconds from the caller's clock.
#pragma once

#include <algorithm>
#include <cstdint>

namespace velmora::door {

class InputBudget {
 public:
  InputBudget(std::int64_t bytesPerSecond, std::int64_t nowMs)
      : rate_(bytesPerSecond), milliBytes_(bytesPerSecond * 1000), lastMs_(nowMs) {}

  // False once the client has sent more than the bucket holds.
  bool Take(std::int64_t bytes, std::int64_t nowMs) {
    const std::int64_t full = rate_ * 1000;
    milliBytes_ = std::min(full, milliBytes_ + std::max<std::int64_t>(0, nowMs - lastMs_) * rate_);
    lastMs_ = std::max(lastMs_, nowMs);
    milliBytes_ -= bytes * 1000;
    return milliBytes_ >= 0;
  }

 private:
  std::int64_t rate_;
  std::int64_t milliBytes_;  // thousandths of a byte, so any rate refills exactly per ms
  std::int64_t lastMs_;
};

}  // namespace velmora::door
