// Plays a stored song once through its order list on the emulated chip and sums up what came
// out, so tests can tell a song that plays from one that faults or stays silent.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora {

struct Playthrough {
  bool endedInTime = false;     // play came back round the order list before the time ran out
  bool missingPattern = false;  // a row came from a pattern the song does not hold
  double seconds = 0;
  std::vector<double> rmsPerSecond;  // loudness of each second, full scale = 1
  double peak = 0;
  double rms = 0;  // of the whole pass
};

// Renders at `sampleRate` until the order list has been played once, at most `maxSeconds`.
Playthrough PlayThrough(std::span<const std::uint8_t> song, int sampleRate = 22050,
                        double maxSeconds = 600);

// "" when one pass ends in time, plays only stored patterns, is never silent for a whole second
// (after the first), never clips and is not one level all through; otherwise the first fault.
std::string PlaythroughFault(const Playthrough& pass);

// A level in dBFS, full scale = 1.
double Dbfs(double level);

// "" when the pass sits where our songs belong: peaks below -1 dBFS, so the loudest chord keeps
// clear of the rails, and an average between -20 and -14 dBFS RMS, as loud as other music
// played through the same speakers; otherwise which figure is off, and by how much.
std::string LevelFault(const Playthrough& pass);

}  // namespace velmora
