// The HSC replay routine: one Tick() is one PC timer tick (1,193,182 / 65,536 Hz) and makes
// that tick's OPL2 register writes. Pure and deterministic: no clock, no threads, no I/O;
// the song bytes are only read, through bounds-checked accessors.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "music/hsc_song.h"
#include "music/music_kit.h"
#include "music/opl2_registers.h"
#include "music/opl2_sink.h"

namespace velmora {

// Timer ticks per second as a fraction: the PIT's input clock over its largest divisor.
inline constexpr std::uint32_t kTickRateNumerator = 1193182;
inline constexpr std::uint32_t kTickRateDenominator = 65536;

class HscPlayer {
 public:
  // Ticks a fade takes from full level to silence (55 ticks, just over three seconds).
  static constexpr int kFadeTicks = 55;

  HscPlayer();

  // Resets the chip, programs instruments 0-8 on channels 0-8 and waits for the first tick.
  // The bytes must outlive the player's use of them.
  void Start(std::span<const std::uint8_t> song, Opl2Sink& sink);
  void Tick(Opl2Sink& sink);
  // Starts lowering every audible operator towards silence; the song keeps running, and once
  // the fade has ended the chip is keyed off and written no more.
  void StartFade();
  // Ends the song and leaves the chip silent. Safe to call at any time, also twice.
  void Stop(Opl2Sink& sink);

  const PlayerInfo& info() const { return info_; }
  bool playing() const { return running_; }
  bool fading() const { return fadeTick_ >= 0; }
  bool fadedOut() const { return muted_; }
  // How often play went back in the order list: its end, its last slot, or a jump to a slot
  // at or before the one just played. 1 means the song has been played through once.
  int loops() const { return loops_; }
  // Whether a row was played from a pattern the song's bytes do not hold.
  bool playedMissingPattern() const { return playedMissingPattern_; }
  long ticks() const { return ticks_; }

 private:
  struct Channel {
    std::uint8_t instrument = 0;
    std::uint16_t word = 0;  // bits 7-0 as 0xA0+c, bits 15-8 as 0xB0+c
    bool dirty = false;
    bool noteStarted = false;
    std::uint8_t modulatorLevel = 0;  // last level bytes written, before any fade
    std::uint8_t carrierLevel = 0;
  };
  using Effect = void (HscPlayer::*)(int channel, int argument, Opl2Registers& chip);

  void PlayRow(Opl2Registers& chip);
  void PlayCell(int channel, HscCell cell, Opl2Registers& chip);
  void StartNote(int channel, std::uint8_t note, Opl2Registers& chip);
  void ChangeInstrument(int channel, int instrument, Opl2Registers& chip);
  void ProgramInstrument(int channel, Opl2Registers& chip);
  void EndRow(Opl2Registers& chip);
  void Advance(Opl2Registers& chip);
  void FadeStep(Opl2Registers& chip);
  void Silence(Opl2Registers& chip);

  void SetSpeed(int channel, int argument, Opl2Registers& chip);
  void SlideUp(int channel, int argument, Opl2Registers& chip);
  void SlideDown(int channel, int argument, Opl2Registers& chip);
  void SetCarrierLevel(int channel, int argument, Opl2Registers& chip);
  void SetModulatorLevel(int channel, int argument, Opl2Registers& chip);
  void SetAudibleLevels(int channel, int argument, Opl2Registers& chip);

  void WriteModulatorLevel(int channel, std::uint8_t level, Opl2Registers& chip);
  void WriteCarrierLevel(int channel, std::uint8_t level, Opl2Registers& chip);
  std::uint8_t Faded(std::uint8_t level) const;
  bool Additive(int channel) const;
  int Finetune(int channel) const;
  std::uint8_t InstrumentByte(int channel, int index) const {
    return song_.InstrumentByte(channels_[channel].instrument, index);
  }

  static const std::array<Effect, 16> kEffects;

  HscSong song_;
  std::array<Channel, kOplChannels> channels_{};
  PlayerInfo info_;
  bool started_ = false;
  bool running_ = false;
  int speed_ = 2;
  int delay_ = 1;
  int position_ = 0;
  int pattern_ = 0;
  int row_ = 0;
  bool breakPending_ = false;
  int fadeTick_ = -1;
  bool muted_ = false;
  int loops_ = 0;
  bool playedMissingPattern_ = false;
  long ticks_ = 0;
};

// The PlayerInfo of a kit that has not started a song: no notes, no instruments, meters idle.
PlayerInfo IdlePlayerInfo();

}  // namespace velmora
