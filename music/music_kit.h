// What the programs ask of the music: start a stored HSC song in the background, fade it out,
// stop it, and look at the player's state. The kit plays by itself between StartSong and
// StopSong; the programs only call these.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace velmora {

// The player's 40-byte snapshot, byte for byte as the information screen reads it.
struct PlayerInfo {
  std::array<std::uint8_t, 9> note{};        // 0-8: last note started per channel, 0 before any
  std::array<std::uint8_t, 9> instrument{};  // 9-17: current instrument, 255 when none
  std::array<std::uint8_t, 9> meter{};       // 18-26: level meter, 255 when idle
  std::array<std::uint8_t, 9> started{};     // 27-35: 255 if a note started on the latest tick
  std::uint8_t orderPosition = 0;            // 36
  std::uint8_t pattern = 0;                  // 37
  std::uint8_t row = 0;                      // 38
  std::uint8_t playing = 0;                  // 39: 255 while a song plays
};
static_assert(sizeof(PlayerInfo) == 40);

class MusicKit {
 public:
  virtual ~MusicKit() = default;
  // Starts the song in the background and returns at once. The song's bytes must outlive it.
  virtual void StartSong(std::span<const std::uint8_t> song) = 0;
  // Starts a fade to silence of about three seconds and returns at once.
  virtual void FadeOutSong() = 0;
  // Stops the music and silences the chip; the background work has ended when it returns.
  // Safe to call more than once.
  virtual void StopSong() = 0;
  // Frees what StartSong allocated: nothing, for a stored song.
  virtual void ReleaseSong() = 0;
  // A consistent copy of the player's state.
  virtual PlayerInfo ReadPlayerInfo() = 0;
};

// The real kit: OPL2 emulation played through the default audio device, or the player on a
// silent timer where there is no device.
std::unique_ptr<MusicKit> OpenMusicKit();

}  // namespace velmora
