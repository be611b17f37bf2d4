// Level figures of rendered samples, for tests and the renderer tool.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace velmora {

// The largest magnitude; 32768 for a clipped negative full-scale sample.
inline int Peak(std::span<const std::int16_t> samples) {
  int peak = 0;
  for (std::int16_t s : samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  return peak;
}

inline double Rms(std::span<const std::int16_t> samples) {
  double sum = 0;
  for (std::int16_t s : samples) {
    sum += static_cast<double>(s) * s;
  }
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace velmora
