// The virtual-clock music kit.
#include "tools/gallery/clocked_music_kit.h"

namespace velmora {

void ClockedMusicKit::StartSong(std::span<const std::uint8_t> song) {
  player_.Start(song, sink_);
  startTime_ = machine_.Now();
  started_ = true;
}

// Ticks already due are played before the fade begins.
void ClockedMusicKit::FadeOutSong() {
  CatchUp();
  player_.StartFade();
}

// CatchUp has to run before started_ is cleared, since it does nothing once that is false.
void ClockedMusicKit::StopSong() {
  CatchUp();
  player_.Stop(sink_);
  started_ = false;
}

PlayerInfo ClockedMusicKit::ReadPlayerInfo() {
  CatchUp();
  return started_ ? player_.info() : IdlePlayerInfo();
}

void ClockedMusicKit::CatchUp() {
  if (!started_) {
    return;
  }
  // Ticks due by now: elapsed seconds times 1,193,182 / 65,536.
  const __int128 elapsed = machine_.Now() - startTime_;
  // Counted from the song's start rather than added up per call, so rounding down does not
  // accumulate: one second gives 18 ticks, ten give 182.
  const long due = static_cast<long>(elapsed * kTickRateNumerator /
                                     (static_cast<__int128>(kTickRateDenominator) * 1'000'000));
  while (player_.ticks() < due) {
    player_.Tick(sink_);
  }
}

}  // namespace velmora
