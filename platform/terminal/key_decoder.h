// Turns the bytes a terminal sends into the PC's (character, scan code) keystrokes. Core-style:
// bytes and elapsed time in, keystrokes out, no clock and no file descriptor. Ctrl-Break comes
// out as the (0, 0) keystroke.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/keyboard.h"

namespace velmora {

class KeyDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
  static constexpr int kDefaultEscapeMs = 50;
  // Longer than any key's sequence; a longer run is noise and is dropped.
  static constexpr std::size_t kMaxSequence = 32;

  explicit KeyDecoder(int escapeMs = kDefaultEscapeMs) : escapeMs_(escapeMs) {}

  void Feed(std::uint8_t byte, std::vector<KeyStroke>& out);
  // Time passed without a byte: held bytes become the Esc key (or are dropped) once it is up.
  void Elapsed(int milliseconds, std::vector<KeyStroke>& out);

  // Bytes held back because they may begin a longer sequence.
  bool Holding() const { return !held_.empty(); }
  int MillisecondsLeft() const { return escapeMs_ > idleMs_ ? escapeMs_ - idleMs_ : 0; }

  // Set once the terminal has answered the query for the progressive keyboard protocol, and
  // once it has answered the device attributes query that follows it.
  bool protocolOffered = false;
  bool attributesAnswered = false;

 private:
  void Drain(std::vector<KeyStroke>& out);

  int escapeMs_;
  int idleMs_ = 0;
  std::vector<std::uint8_t> held_;
  bool discarding_ = false;  // inside an over-long sequence: swallow up to its final byte
};

}  // namespace velmora
