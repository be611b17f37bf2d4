// One pass of a song through the kit's own player and emulator.
#include "tools/songs/song_playthrough.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "music/song_renderer.h"

namespace velmora {

// Measures a song by rendering it one second at a time and judges the figures afterwards.
// PlayThrough gathers peak, RMS and the player's end state into a Playthrough; PlaythroughFault
// and LevelFault only read that struct and return the first fault they meet. The loop count is
// looked at between seconds, so a pass is rounded up to whole seconds and its last one may hold
// the start of the next round.
Playthrough PlayThrough(std::span<const std::uint8_t> song, int sampleRate, double maxSeconds) {
  SongRenderer renderer(sampleRate);
  renderer.Start(song);
  Playthrough result;
  std::vector<std::int16_t> second(static_cast<std::size_t>(sampleRate));
  double passSum = 0;
  while (result.seconds < maxSeconds && renderer.player().loops() == 0) {
    renderer.Render(second);
    double sum = 0;
    for (const std::int16_t sample : second) {
      const double value = sample / 32768.0;
      sum += value * value;
      result.peak = std::max(result.peak, std::abs(value));
    }
    result.rmsPerSecond.push_back(std::sqrt(sum / static_cast<double>(second.size())));
    result.seconds += 1;
    passSum += sum;
  }
  if (result.seconds > 0) {
    result.rms = std::sqrt(passSum / (result.seconds * static_cast<double>(second.size())));
  }
  result.endedInTime = renderer.player().loops() > 0;
  result.missingPattern = renderer.player().playedMissingPattern();
  return result;
}

std::string PlaythroughFault(const Playthrough& pass) {
  if (!pass.endedInTime) {
    return "the order list never comes round";
  }
  if (pass.missingPattern) {
    return "a row came from a pattern the song does not hold";
  }
  // Must come before the search below, which skips the first second and needs at least one entry
  // after it.
  if (pass.rmsPerSecond.size() < 3) {
    return "one pass lasts under three seconds";
  }
  if (pass.peak >= 0.99) {
    return "the sound clips";
  }
  const auto [quietest, loudest] =
      std::minmax_element(pass.rmsPerSecond.begin() + 1, pass.rmsPerSecond.end());
  // Testing for silence first keeps the ratio below from comparing against a quietest second of
  // zero.
  if (*quietest < 0.005) {
    return "silent in second " + std::to_string(quietest - pass.rmsPerSecond.begin() + 1);
  }
  if (*loudest < 1.5 * *quietest) {
    return "one level all through";
  }
  return "";
}

// Level 0 gives minus infinity, which LevelFault reports as an average below its window.
double Dbfs(double level) { return 20 * std::log10(level); }

std::string LevelFault(const Playthrough& pass) {
  const auto figure = [](double dbfs) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", dbfs);
    return std::string(text);
  };
  if (Dbfs(pass.peak) >= -1) {
    return "peaks at " + figure(Dbfs(pass.peak)) + ", not below -1 dBFS";
  }
  if (Dbfs(pass.rms) < -20 || Dbfs(pass.rms) > -14) {
    return "averages " + figure(Dbfs(pass.rms)) + " RMS, outside -20 to -14 dBFS";
  }
  return "";
}

}  // namespace velmora
