// A music kit that plays on the virtual clock: the real HSC player, ticked at the PC timer's
// rate up to the machine's time whenever the program looks, with no sound. The information
// screen's live view then shows the song as it would be at that moment, the same on every run.
#pragma once

#include <cstdint>
#include <span>

#include "music/hsc_player.h"
#include "music/music_kit.h"
#include "music/opl2_sink.h"
#include "toolkit/machine.h"

namespace velmora {

class ClockedMusicKit : public MusicKit {
 public:
  explicit ClockedMusicKit(Machine& machine) : machine_(machine) {}

  void StartSong(std::span<const std::uint8_t> song) override;
  void FadeOutSong() override;
  void StopSong() override;
  void ReleaseSong() override {}
  PlayerInfo ReadPlayerInfo() override;

  long ticks() const { return player_.ticks(); }

 private:
  // Plays every tick due between the start and now.
  void CatchUp();

  Machine& machine_;
  NullOpl2Sink sink_;
  HscPlayer player_;
  Micros startTime_ = 0;
  bool started_ = false;
};

}  // namespace velmora
