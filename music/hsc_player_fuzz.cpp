// libFuzzer target: any bytes as a song. The player must stay inside the bytes it was given
// (the sanitizers catch any read past them) and keep its reported state in range.
#include <cstddef>
#include <cstdint>
#include <span>

#include "music/hsc_player.h"

namespace {

// A pattern and a half at speed 1, a full pass of a short song at speed 2.
constexpr int kTicks = 4000;

void Check(bool ok) {
  if (!ok) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> song(data, size);
  velmora::NullOpl2Sink chip;
  velmora::HscPlayer player;
  player.Start(song, chip);
  for (int tick = 0; tick < kTicks; ++tick) {
    if (tick == kTicks / 2) {
      player.StartFade();
    }
    player.Tick(chip);
    const velmora::PlayerInfo& info = player.info();
    Check(info.row < velmora::HscSong::kRows);
    Check(info.orderPosition < velmora::HscSong::kOrderSlots);
    for (int c = 0; c < velmora::kOplChannels; ++c) {
      Check(info.meter[c] <= 15 || info.meter[c] == 255);
      Check(info.instrument[c] < 128);
    }
  }
  player.Stop(chip);
  Check(velmora::OrderWalk(velmora::HscSong(song)).size() <= velmora::HscSong::kOrderSlots);
  return 0;
}
