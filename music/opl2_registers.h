// Named register writes for the OPL2, so the player's code reads as what it sets.
//
// Register map (op = operator offset 0x00-0x15, ch = channel 0-8):
//   0x01       bit 5: waveform-select enable (without it every operator plays a sine)
//   0x08       bit 7: CSM mode, bit 6: note select (keyboard split for KSR)
//   0x20+op    bit 7 tremolo | 6 vibrato | 5 sustaining envelope | 4 KSR | 3-0 multiplier
//   0x40+op    bits 7-6 key-scale level | 5-0 total level (attenuation, 0.75 dB steps)
//   0x60+op    bits 7-4 attack rate | 3-0 decay rate
//   0x80+op    bits 7-4 sustain level | 3-0 release rate
//   0xA0+ch    F-number bits 7-0
//   0xB0+ch    bit 5 key on | 4-2 block (octave) | 1-0 F-number bits 9-8
//   0xBD       bit 7 tremolo depth | 6 vibrato depth | 5 rhythm mode | 4-0 drum keys
//   0xC0+ch    bits 3-1 feedback | bit 0 connection (1 additive, 0 FM)
//   0xE0+op    bits 1-0 waveform
//
// A channel's two operators are not numbered like the channel: the modulator offsets run
// 0,1,2, 8,9,10, 16,17,18 and each carrier sits 3 above its modulator.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "music/opl2_sink.h"

namespace velmora {

inline constexpr int kOplChannels = 9;
inline constexpr std::array<std::uint8_t, kOplChannels> kModulatorOffset = {
    0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

constexpr std::uint8_t ModulatorOf(int channel) { return kModulatorOffset[channel]; }
constexpr std::uint8_t CarrierOf(int channel) { return kModulatorOffset[channel] + 3; }

class Opl2Registers {
 public:
  explicit Opl2Registers(Opl2Sink& sink) : sink_(sink) {}

  void Reset() { sink_.Reset(); }
  void WriteTestAndWaveformEnable(std::uint8_t value) { sink_.Write(0x01, value); }
  void WriteNoteSelect(std::uint8_t value) { sink_.Write(0x08, value); }
  void WriteCharacteristic(int op, std::uint8_t value) { sink_.Write(0x20 + Op(op), value); }
  void WriteLevel(int op, std::uint8_t value) { sink_.Write(0x40 + Op(op), value); }
  void WriteAttackDecay(int op, std::uint8_t value) { sink_.Write(0x60 + Op(op), value); }
  void WriteSustainRelease(int op, std::uint8_t value) { sink_.Write(0x80 + Op(op), value); }
  void WriteFrequencyLow(int ch, std::uint8_t value) { sink_.Write(0xA0 + Ch(ch), value); }
  void WriteKeyBlock(int ch, std::uint8_t value) { sink_.Write(0xB0 + Ch(ch), value); }
  void WriteRhythm(std::uint8_t value) { sink_.Write(0xBD, value); }
  void WriteFeedbackConnection(int ch, std::uint8_t value) { sink_.Write(0xC0 + Ch(ch), value); }
  void WriteWaveform(int op, std::uint8_t value) { sink_.Write(0xE0 + Op(op), value); }

 private:
  static std::uint8_t Op(int op) {
    assert(op >= 0 && op <= 0x15 && (op & 7) < 6);
    return static_cast<std::uint8_t>(op);
  }
  static std::uint8_t Ch(int ch) {
    assert(ch >= 0 && ch < kOplChannels);
    return static_cast<std::uint8_t>(ch);
  }

  Opl2Sink& sink_;
};

}  // namespace velmora
