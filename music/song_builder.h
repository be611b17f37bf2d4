// Assembles small HSC songs in memory for tests, benchmarks and fuzz seeds.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "music/hsc_song.h"

namespace velmora {

// An instrument record in file order: carrier then modulator for each register pair.
// The defaults are not zeros but a plain audible FM sine (both operators attack 15, release
// 15): `HscInstrument{}` sounds. An all-zero record, as an empty slot of a song file holds it,
// is `HscInstrument::Zero()`; with attack rate 0 it never sounds.
struct HscInstrument {
  static constexpr HscInstrument Zero() { return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

  std::uint8_t carrierCharacteristic = 0x01, modulatorCharacteristic = 0x01;
  std::uint8_t carrierLevel = 0x00, modulatorLevel = 0x00;
  std::uint8_t carrierAttackDecay = 0xF0, modulatorAttackDecay = 0xF0;
  std::uint8_t carrierSustainRelease = 0x0F, modulatorSustainRelease = 0x0F;
  std::uint8_t feedbackConnection = 0x00;
  std::uint8_t carrierWaveform = 0x00, modulatorWaveform = 0x00;
  std::uint8_t finetune = 0x00;

  std::array<std::uint8_t, 12> Bytes() const {
    return {carrierCharacteristic, modulatorCharacteristic, carrierLevel,
            modulatorLevel,        carrierAttackDecay,      modulatorAttackDecay,
            carrierSustainRelease, modulatorSustainRelease, feedbackConnection,
            carrierWaveform,       modulatorWaveform,       finetune};
  }
};

class SongBuilder {
 public:
  // A song of `patterns` empty patterns whose order list is all ends.
  explicit SongBuilder(int patterns)
      : bytes_(HscSong::kPatternOffset + HscSong::kPatternBytes * patterns, 0) {
    for (int slot = 0; slot < HscSong::kOrderSlots; ++slot) {
      bytes_[HscSong::kOrderOffset + slot] = 0xFF;
    }
  }

  SongBuilder& Instrument(int index, const HscInstrument& instrument) {
    const auto record = instrument.Bytes();
    for (int i = 0; i < HscSong::kInstrumentBytes; ++i) {
      bytes_[HscSong::kInstrumentBytes * index + i] = record[i];
    }
    return *this;
  }
  // Sets the order list from slot 0; the slots after keep their ends.
  SongBuilder& Order(std::initializer_list<std::uint8_t> entries) {
    int slot = 0;
    for (std::uint8_t entry : entries) {
      bytes_[HscSong::kOrderOffset + slot++] = entry;
    }
    return *this;
  }
  SongBuilder& OrderSlot(int slot, std::uint8_t entry) {
    bytes_.at(HscSong::kOrderOffset + slot) = entry;
    return *this;
  }
  SongBuilder& Cell(int pattern, int row, int channel, std::uint8_t note, std::uint8_t effect = 0) {
    const std::size_t offset = HscSong::kPatternOffset + HscSong::kPatternBytes * pattern +
                               18 * static_cast<std::size_t>(row) + 2 * channel;
    bytes_.at(offset) = note;
    bytes_.at(offset + 1) = effect;
    return *this;
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A two-pattern song that loops: a plucked lead walking up and down on channel 0, an organ
// note on every fourth row of channel 1. 14 s a pass.
inline std::vector<std::uint8_t> DemoSong() {
  SongBuilder builder(2);
  const HscInstrument lead{.modulatorCharacteristic = 0x21,
                           .modulatorLevel = 0x18,
                           .carrierAttackDecay = 0xF3,
                           .carrierSustainRelease = 0x45,
                           .feedbackConnection = 0x0C};
  const HscInstrument organ{.carrierCharacteristic = 0x21,
                            .modulatorCharacteristic = 0x22,
                            .carrierSustainRelease = 0x25,
                            .modulatorSustainRelease = 0x25,
                            .feedbackConnection = 0x01};
  for (int i = 0; i < 9; ++i) {
    builder.Instrument(i, i % 2 == 0 ? lead : organ);
  }
  builder.Order({0, 1, 0xFF});
  const std::uint8_t melody[] = {49, 53, 56, 61, 56, 53, 49, 0x7F};
  for (int p = 0; p < 2; ++p) {
    for (int r = 0; r < 64; ++r) {
      builder.Cell(p, r, 0, static_cast<std::uint8_t>(melody[r % 8] + 2 * p));
      if (r % 4 == 0) {
        builder.Cell(p, r, 1, static_cast<std::uint8_t>(25 + (r / 16) * 5));
      }
    }
  }
  return builder.bytes();
}

}  // namespace velmora
