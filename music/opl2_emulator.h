// The FM chip in software: an Opl2Sink that plays its register writes on the YM3812 model of
// libadplug (CEmuopl in OPL2 mode, mono) and renders 16-bit samples at a chosen rate.
//
// The levels reach the chip as written, as they reach a real card: one operator at full level
// peaks at about a quarter of full scale, and the emulator sums its operators and clips at 16
// bits, so a song that keys nine loud channels at once overdrives the output just as it would
// on the card. Keeping the sum in range is the song's business.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "music/opl2_sink.h"

class CEmuopl;

namespace velmora {

class Opl2Emulator final : public Opl2Sink {
 public:
  explicit Opl2Emulator(int sampleRate);
  ~Opl2Emulator() override;

  void Reset() override;
  void Write(std::uint8_t reg, std::uint8_t value) override;
  void Render(std::span<std::int16_t> samples);
  int sampleRate() const { return sampleRate_; }

 private:
  int sampleRate_;
  std::unique_ptr<CEmuopl> chip_;
};

}  // namespace velmora
