// Feeds register writes to the emulator, with the mixing headroom applied to the levels.
#include "music/opl2_emulator.h"

#include <adplug/emuopl.h>

#include <algorithm>

#include "music/opl2_registers.h"

namespace velmora {

namespace {

constexpr int kLevelBase = 0x40;
constexpr int kConnectionBase = 0xC0;
constexpr int kOperators = 0x16;

// Channel of each operator offset, -1 for the six offsets that have none.
constexpr std::array<int, kOperators> kChannelOfOperator = {0, 1, 2, 0,  1,  2, -1, -1, 3, 4, 5,
                                                            3, 4, 5, -1, -1, 6, 7,  8,  6, 7, 8};

bool IsCarrier(int op) { return op % 8 >= 3; }

}  // namespace

Opl2Emulator::Opl2Emulator(int sampleRate)
    : sampleRate_(sampleRate), chip_(std::make_unique<CEmuopl>(sampleRate, true, false)) {
  Reset();
}

Opl2Emulator::~Opl2Emulator() = default;

void Opl2Emulator::Reset() {
  // Its default dual-chip mode ignores the waveform-select enable bit of a real OPL2.
  chip_->settype(Copl::TYPE_OPL2);
  chip_->init();
  levels_.fill(0);
  connections_.fill(0);
  for (int op = 0; op < kOperators; ++op) {
    if (kChannelOfOperator[op] >= 0) {
      SendLevel(op);
    }
  }
}

void Opl2Emulator::Write(std::uint8_t reg, std::uint8_t value) {
  if (reg >= kLevelBase && reg < kLevelBase + kOperators &&
      kChannelOfOperator[reg - kLevelBase] >= 0) {
    levels_[reg - kLevelBase] = value;
    SendLevel(reg - kLevelBase);
    return;
  }
  chip_->write(reg, value);
  if (reg >= kConnectionBase && reg < kConnectionBase + kOplChannels) {
    // The connection decides whether the modulator is heard, and so whether it needs the
    // headroom.
    const int channel = reg - kConnectionBase;
    connections_[channel] = value;
    SendLevel(ModulatorOf(channel));
  }
}

void Opl2Emulator::Render(std::span<std::int16_t> samples) {
  if (!samples.empty()) {
    chip_->update(samples.data(), static_cast<int>(samples.size()));
  }
}

void Opl2Emulator::SendLevel(int op) {
  std::uint8_t value = levels_[op];
  if (IsCarrier(op) || (connections_[kChannelOfOperator[op]] & 1) != 0) {
    value =
        static_cast<std::uint8_t>((value & 0xC0) | std::min(0x3F, (value & 0x3F) + kHeadroomSteps));
  }
  chip_->write(kLevelBase + op, value);
}

}  // namespace velmora
