// The music kit of a web page: the HSC player and the OPL2 emulator run in the page's audio
// worklet (music_worklet.cpp), ticked in sample time; this side sends the commands and keeps
// the player's latest snapshot, which the worklet posts after every tick.
#pragma once

#include "music/music_kit.h"

namespace velmora {

class WebMusicKit final : public MusicKit {
 public:
  ~WebMusicKit() override { StopSong(); }
  void StartSong(std::span<const std::uint8_t> song) override;
  void FadeOutSong() override;
  void StopSong() override;
  void ReleaseSong() override {}
  PlayerInfo ReadPlayerInfo() override;
};

}  // namespace velmora
