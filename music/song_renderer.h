// A song played in sample time: the player ticks at exactly 1,193,182 / 65,536 Hz of
// rendered samples (2,422.2 samples per tick at 44.1 kHz, the fraction carried), and the
// emulator renders the samples in between. Used by the kit's audio callback and by tools.
#pragma once

#include <cstdint>
#include <span>

#include "music/hsc_player.h"
#include "music/opl2_emulator.h"

namespace velmora {

class SongRenderer {
 public:
  explicit SongRenderer(int sampleRate);

  void Start(std::span<const std::uint8_t> song);
  void StartFade() { player_.StartFade(); }
  void Stop() { player_.Stop(chip_); }
  // Fills `samples` (mono), ticking the player whenever a tick falls due; the first tick
  // comes with the first sample.
  void Render(std::span<std::int16_t> samples);
  // One tick that reaches no chip, for playing on without audio output.
  void TickSilently();

  const HscPlayer& player() const { return player_; }

 private:
  Opl2Emulator chip_;
  HscPlayer player_;
  std::int64_t samplesToTick_ = 0;
  std::uint64_t tickPhase_ = 0;  // in 1/1,193,182 of a sample
};

}  // namespace velmora
