// Where the player's register writes go: the emulator, a test log, or nowhere.
#pragma once

#include <cstdint>

namespace velmora {

class Opl2Sink {
 public:
  virtual ~Opl2Sink() = default;
  // Puts the chip in its power-on state (every register 0).
  virtual void Reset() = 0;
  virtual void Write(std::uint8_t reg, std::uint8_t value) = 0;
};

// The chip of a machine without an FM card: writes go nowhere.
class NullOpl2Sink final : public Opl2Sink {
 public:
  void Reset() override {}
  void Write(std::uint8_t, std::uint8_t) override {}
};

}  // namespace velmora
