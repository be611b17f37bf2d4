// Feeds register writes to the emulator unchanged.
#include "music/opl2_emulator.h"

#include <adplug/emuopl.h>

namespace velmora {

Opl2Emulator::Opl2Emulator(int sampleRate)
    : sampleRate_(sampleRate), chip_(std::make_unique<CEmuopl>(sampleRate, true, false)) {
  Reset();
}

Opl2Emulator::~Opl2Emulator() = default;

void Opl2Emulator::Reset() {
  // Its default dual-chip mode ignores the waveform-select enable bit of a real OPL2.
  chip_->settype(Copl::TYPE_OPL2);
  chip_->init();
}

void Opl2Emulator::Write(std::uint8_t reg, std::uint8_t value) { chip_->write(reg, value); }

void Opl2Emulator::Render(std::span<std::int16_t> samples) {
  if (!samples.empty()) {
    chip_->update(samples.data(), static_cast<int>(samples.size()));
  }
}

}  // namespace velmora
