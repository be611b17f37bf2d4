// Interleaves player ticks and emulator samples at the timer's exact rate.
#include "music/song_renderer.h"

#include <algorithm>

namespace velmora {

SongRenderer::SongRenderer(int sampleRate) : chip_(sampleRate) {}

void SongRenderer::Start(std::span<const std::uint8_t> song) {
  player_.Start(song, chip_);
  // Zero makes the first Render tick before its first sample, and no fraction of an earlier song
  // carries over.
  samplesToTick_ = 0;
  tickPhase_ = 0;
}

void SongRenderer::Render(std::span<std::int16_t> samples) {
  while (!samples.empty()) {
    if (samplesToTick_ == 0) {
      player_.Tick(chip_);
      // At 44,100 Hz a tick is 2,422 samples with 250,796 left over; the remainders add up to make
      // the fifth interval 2,423.
      tickPhase_ += static_cast<std::uint64_t>(chip_.sampleRate()) * kTickRateDenominator;
      samplesToTick_ = static_cast<std::int64_t>(tickPhase_ / kTickRateNumerator);
      tickPhase_ %= kTickRateNumerator;
    }
    // A 3,000-sample buffer renders 2,422, ticks, renders 578 and leaves 1,844 for the next call.
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(samplesToTick_, static_cast<std::int64_t>(samples.size())));
    chip_.Render(samples.first(count));
    samples = samples.subspan(count);
    samplesToTick_ -= static_cast<std::int64_t>(count);
  }
}

void SongRenderer::TickSilently() {
  NullOpl2Sink nowhere;
  player_.Tick(nowhere);
}

}  // namespace velmora
