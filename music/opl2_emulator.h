// The FM chip in software: an Opl2Sink that plays its register writes on the YM3812 model of
// libadplug (CEmuopl in OPL2 mode, mono) and renders 16-bit samples at a chosen rate.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "music/opl2_sink.h"

class CEmuopl;

namespace velmora {

class Opl2Emulator final : public Opl2Sink {
 public:
  // Extra attenuation, in 0.75 dB steps of the total-level field, that every audible operator
  // gets on its way into the emulator. The emulator sums its operators and clips at 16 bits;
  // one operator at full level peaks at a quarter of full scale, so eighteen of them (nine
  // additive channels) need 13.1 dB of headroom. 18 steps give 13.5 dB.
  static constexpr int kHeadroomSteps = 18;

  explicit Opl2Emulator(int sampleRate);
  ~Opl2Emulator() override;

  void Reset() override;
  void Write(std::uint8_t reg, std::uint8_t value) override;
  void Render(std::span<std::int16_t> samples);
  int sampleRate() const { return sampleRate_; }

 private:
  void SendLevel(int op);

  int sampleRate_;
  std::unique_ptr<CEmuopl> chip_;
  std::array<std::uint8_t, 0x16> levels_{};    // as the player wrote them, by operator
  std::array<std::uint8_t, 9> connections_{};  // 0xC0+c as written
};

}  // namespace velmora
