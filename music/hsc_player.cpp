// The HSC replay routine, row by row as the tracker that defined the format plays it.
#include "music/hsc_player.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr std::uint8_t kIdle = 255;
constexpr std::uint8_t kYes = 255;
constexpr int kLastRow = HscSong::kRows - 1;
constexpr std::uint16_t kKeyOn = 0x2000;
constexpr std::uint8_t kKeyOff = 0x00;
constexpr std::uint8_t kFirstInstrumentChange = 0x80;
constexpr std::uint8_t kKeyOffNote = 0x7F;
constexpr std::uint8_t kPatternBreak = 0x01;
constexpr std::uint8_t kSilentLevel = 0x3F;
constexpr std::uint8_t kFastestRelease = 0xFF;

// F-numbers of the twelve semitones at block 0 (C# up to C of the next octave, as the
// FM programming guides list them; the tracker calls the first one C).
constexpr std::array<std::uint16_t, 12> kFNumbers = {0x16B, 0x181, 0x198, 0x1B0, 0x1CA, 0x1E5,
                                                     0x202, 0x220, 0x241, 0x263, 0x287, 0x2AE};

// Instrument record byte -> register, per operator.
enum InstrumentByteIndex {
  kCarrierCharacteristic = 0,
  kModulatorCharacteristic = 1,
  kCarrierLevel = 2,
  kModulatorLevel = 3,
  kCarrierAttackDecay = 4,
  kModulatorAttackDecay = 5,
  kCarrierSustainRelease = 6,
  kModulatorSustainRelease = 7,
  kFeedbackConnection = 8,
  kCarrierWaveform = 9,
  kModulatorWaveform = 10,
  kFinetune = 11,
};

// The tracker turns a stored level into a volume and back; the closed form of that round
// trip swaps the KSL codes 01 and 11, i.e. inverts bit 7 when bit 6 is set.
std::uint8_t CorrectedLevel(std::uint8_t stored) {
  return (stored & 0x40) != 0 ? static_cast<std::uint8_t>(stored ^ 0x80) : stored;
}

}  // namespace

// Effects by high nibble; 0x00 (nothing) and 0x01 (pattern break) are whole-byte commands
// handled before the table. Every nibble without a meaning of its own sets the speed.
const std::array<HscPlayer::Effect, 16> HscPlayer::kEffects = {
    &HscPlayer::SetSpeed,           // 0x02-0x0F
    &HscPlayer::SlideUp,            // 0x1n
    &HscPlayer::SlideDown,          // 0x2n
    &HscPlayer::SetSpeed,           // 0x3n
    &HscPlayer::SetSpeed,           // 0x4n
    &HscPlayer::SetSpeed,           // 0x5n
    &HscPlayer::SetSpeed,           // 0x6n
    &HscPlayer::SetSpeed,           // 0x7n
    &HscPlayer::SetSpeed,           // 0x8n
    &HscPlayer::SetSpeed,           // 0x9n
    &HscPlayer::SetCarrierLevel,    // 0xAn
    &HscPlayer::SetModulatorLevel,  // 0xBn
    &HscPlayer::SetAudibleLevels,   // 0xCn
    &HscPlayer::SetSpeed,           // 0xDn
    &HscPlayer::SetSpeed,           // 0xEn
    &HscPlayer::SetSpeed,           // 0xFn
};

PlayerInfo IdlePlayerInfo() {
  PlayerInfo info;
  info.instrument.fill(kIdle);
  info.meter.fill(kIdle);
  return info;
}

HscPlayer::HscPlayer() : info_(IdlePlayerInfo()) {}

void HscPlayer::Start(std::span<const std::uint8_t> song, Opl2Sink& sink) {
  *this = HscPlayer();
  song_ = HscSong(song);
  started_ = true;
  Opl2Registers chip(sink);
  chip.Reset();
  chip.WriteTestAndWaveformEnable(0x20);
  chip.WriteNoteSelect(0x40);
  chip.WriteRhythm(0x00);
  for (int c = 0; c < kOplChannels; ++c) {
    channels_[c].instrument = static_cast<std::uint8_t>(c);
    info_.instrument[c] = static_cast<std::uint8_t>(c);
    // The same key-off first as an instrument change: after a reset it changes nothing, but a
    // chip that was not reset (real hardware) has no note left sounding into the new sound.
    chip.WriteKeyBlock(c, kKeyOff);
    ProgramInstrument(c, chip);
  }
  const std::optional<int> first = FindPatternSlot(song_, 0);
  if (!first) {
    Silence(chip);
    return;
  }
  running_ = true;
  position_ = *first;
  pattern_ = song_.OrderEntry(position_);
  info_.orderPosition = static_cast<std::uint8_t>(position_);
  info_.pattern = static_cast<std::uint8_t>(pattern_);
  info_.playing = kYes;
}

void HscPlayer::Tick(Opl2Sink& sink) {
  if (!started_) {
    return;
  }
  ++ticks_;
  NullOpl2Sink nowhere;
  Opl2Registers chip(muted_ ? nowhere : sink);
  info_.started.fill(0);
  if (running_ && --delay_ == 0) {
    PlayRow(chip);
    delay_ = speed_;
  }
  if (running_ && fading()) {
    FadeStep(chip);
  }
  for (std::uint8_t& meter : info_.meter) {
    if (meter != kIdle) {
      meter = meter == 0 ? kIdle : static_cast<std::uint8_t>(meter - 1);
    }
  }
}

void HscPlayer::StartFade() {
  if (running_ && !fading() && !muted_) {
    fadeTick_ = 0;
  }
}

void HscPlayer::Stop(Opl2Sink& sink) {
  if (!started_) {
    return;
  }
  Opl2Registers chip(sink);
  Silence(chip);
  running_ = false;
  fadeTick_ = -1;
  info_.playing = 0;
}

void HscPlayer::PlayRow(Opl2Registers& chip) {
  info_.orderPosition = static_cast<std::uint8_t>(position_);
  info_.pattern = static_cast<std::uint8_t>(pattern_);
  info_.row = static_cast<std::uint8_t>(row_);
  if (pattern_ >= song_.StoredPatterns()) {
    playedMissingPattern_ = true;
  }
  for (int c = 0; c < kOplChannels; ++c) {
    PlayCell(c, song_.Cell(pattern_, row_, c), chip);
  }
  EndRow(chip);
  Advance(chip);
}

void HscPlayer::PlayCell(int channel, HscCell cell, Opl2Registers& chip) {
  if (cell.note >= kFirstInstrumentChange) {
    ChangeInstrument(channel, cell.effect & 0x7F, chip);
    return;
  }
  Channel& ch = channels_[channel];
  if (cell.note == kKeyOffNote) {
    ch.word &= static_cast<std::uint16_t>(~kKeyOn);
    ch.dirty = true;
  } else if (cell.note != 0) {
    StartNote(channel, cell.note, chip);
  }
  if (cell.effect == kPatternBreak) {
    breakPending_ = true;
  } else if (cell.effect != 0) {
    (this->*kEffects[cell.effect >> 4])(channel, cell.effect & 0x0F, chip);
  }
}

void HscPlayer::StartNote(int channel, std::uint8_t note, Opl2Registers& chip) {
  // The key goes off now and on again at the row end, so a repeated note restarts its
  // envelope.
  chip.WriteKeyBlock(channel, kKeyOff);
  const int n = note - 1;
  Channel& ch = channels_[channel];
  // Octaves 8-10 carry out of the block bits and clear the key bit: such notes stay silent.
  ch.word = static_cast<std::uint16_t>(kFNumbers[n % 12] + ((n / 12) << 10) + kKeyOn);
  ch.dirty = true;
  ch.noteStarted = true;
  info_.note[channel] = note;
  info_.started[channel] = kYes;
}

void HscPlayer::ChangeInstrument(int channel, int instrument, Opl2Registers& chip) {
  Channel& ch = channels_[channel];
  if (ch.instrument == instrument) {
    return;
  }
  chip.WriteKeyBlock(channel, kKeyOff);
  ch.instrument = static_cast<std::uint8_t>(instrument);
  info_.instrument[channel] = ch.instrument;
  // The frequency word keeps its key bit and the channel is not marked for the row end: with
  // a finetune the old note comes back with the new sound, without one it stays silent.
  ProgramInstrument(channel, chip);
}

void HscPlayer::ProgramInstrument(int channel, Opl2Registers& chip) {
  const int mod = ModulatorOf(channel);
  const int car = CarrierOf(channel);
  const std::uint8_t modLevel = InstrumentByte(channel, kModulatorLevel);
  chip.WriteCharacteristic(mod, InstrumentByte(channel, kModulatorCharacteristic));
  chip.WriteCharacteristic(car, InstrumentByte(channel, kCarrierCharacteristic));
  WriteModulatorLevel(channel, Additive(channel) ? CorrectedLevel(modLevel) : modLevel, chip);
  WriteCarrierLevel(channel, CorrectedLevel(InstrumentByte(channel, kCarrierLevel)), chip);
  chip.WriteAttackDecay(mod, InstrumentByte(channel, kModulatorAttackDecay));
  chip.WriteAttackDecay(car, InstrumentByte(channel, kCarrierAttackDecay));
  chip.WriteSustainRelease(mod, InstrumentByte(channel, kModulatorSustainRelease));
  chip.WriteSustainRelease(car, InstrumentByte(channel, kCarrierSustainRelease));
  chip.WriteWaveform(mod, InstrumentByte(channel, kModulatorWaveform));
  chip.WriteWaveform(car, InstrumentByte(channel, kCarrierWaveform));
  chip.WriteFeedbackConnection(channel, InstrumentByte(channel, kFeedbackConnection));
}

void HscPlayer::EndRow(Opl2Registers& chip) {
  for (int c = 0; c < kOplChannels; ++c) {
    Channel& ch = channels_[c];
    const int finetune = Finetune(c);
    if (ch.dirty || finetune != 0) {
      // The finetune goes into the low byte only and wraps without a carry, as the tracker
      // adds it.
      chip.WriteFrequencyLow(c, static_cast<std::uint8_t>((ch.word & 0xFF) + finetune));
      chip.WriteKeyBlock(c, static_cast<std::uint8_t>(ch.word >> 8));
      ch.dirty = false;
    }
    if (ch.noteStarted) {
      // Read after the whole row, so a level effect in the note's own cell counts.
      const int loudness = 128 - (ch.modulatorLevel & 0x3F) - (ch.carrierLevel & 0x3F);
      info_.meter[c] = static_cast<std::uint8_t>(1 + std::min(15, loudness / 8));
      ch.noteStarted = false;
    }
  }
}

void HscPlayer::Advance(Opl2Registers& chip) {
  if (!breakPending_ && row_ < kLastRow) {
    ++row_;
    return;
  }
  breakPending_ = false;
  row_ = 0;
  const std::optional<int> next = FindPatternSlot(song_, position_ + 1);
  if (!next) {
    Silence(chip);
    running_ = false;
    info_.playing = 0;
    return;
  }
  if (*next <= position_) {
    ++loops_;
  }
  position_ = *next;
  pattern_ = song_.OrderEntry(position_);
}

void HscPlayer::FadeStep(Opl2Registers& chip) {
  ++fadeTick_;
  for (int c = 0; c < kOplChannels; ++c) {
    WriteCarrierLevel(c, channels_[c].carrierLevel, chip);
    if (Additive(c)) {
      WriteModulatorLevel(c, channels_[c].modulatorLevel, chip);
    }
  }
  if (fadeTick_ >= kFadeTicks) {
    Silence(chip);
    fadeTick_ = -1;
    muted_ = true;
  }
}

void HscPlayer::Silence(Opl2Registers& chip) {
  for (int c = 0; c < kOplChannels; ++c) {
    chip.WriteKeyBlock(c, kKeyOff);
    chip.WriteLevel(ModulatorOf(c), kSilentLevel);
    chip.WriteLevel(CarrierOf(c), kSilentLevel);
    chip.WriteSustainRelease(ModulatorOf(c), kFastestRelease);
    chip.WriteSustainRelease(CarrierOf(c), kFastestRelease);
  }
  chip.WriteRhythm(0x00);
}

void HscPlayer::SetSpeed(int, int argument, Opl2Registers&) { speed_ = argument + 1; }

// Slides move the low byte of the frequency word only, wrapping without a carry into the
// block and F-number bits 9-8.
void HscPlayer::SlideUp(int channel, int argument, Opl2Registers&) {
  Channel& ch = channels_[channel];
  ch.word = static_cast<std::uint16_t>((ch.word & 0xFF00) | ((ch.word + argument + 1) & 0xFF));
  ch.dirty = true;
}

void HscPlayer::SlideDown(int channel, int argument, Opl2Registers&) {
  Channel& ch = channels_[channel];
  ch.word = static_cast<std::uint16_t>((ch.word & 0xFF00) | ((ch.word - argument - 1) & 0xFF));
  ch.dirty = true;
}

// Level effects replace the whole byte, so the key-scale level becomes 0.
void HscPlayer::SetCarrierLevel(int channel, int argument, Opl2Registers& chip) {
  WriteCarrierLevel(channel, static_cast<std::uint8_t>(argument * 4), chip);
}

void HscPlayer::SetModulatorLevel(int channel, int argument, Opl2Registers& chip) {
  WriteModulatorLevel(channel, static_cast<std::uint8_t>(argument * 4), chip);
}

void HscPlayer::SetAudibleLevels(int channel, int argument, Opl2Registers& chip) {
  SetCarrierLevel(channel, argument, chip);
  if (Additive(channel)) {
    SetModulatorLevel(channel, argument, chip);
  }
}

// A fade lowers only what is heard: the carrier, and the modulator of an additive
// instrument. An FM modulator's level shapes the timbre and is left alone.
void HscPlayer::WriteModulatorLevel(int channel, std::uint8_t level, Opl2Registers& chip) {
  channels_[channel].modulatorLevel = level;
  chip.WriteLevel(ModulatorOf(channel), Additive(channel) ? Faded(level) : level);
}

void HscPlayer::WriteCarrierLevel(int channel, std::uint8_t level, Opl2Registers& chip) {
  channels_[channel].carrierLevel = level;
  chip.WriteLevel(CarrierOf(channel), Faded(level));
}

std::uint8_t HscPlayer::Faded(std::uint8_t level) const {
  if (!fading()) {
    return level;
  }
  const int offset = fadeTick_ * 63 / kFadeTicks;
  return static_cast<std::uint8_t>((level & 0xC0) | std::min(63, (level & 0x3F) + offset));
}

bool HscPlayer::Additive(int channel) const {
  return (InstrumentByte(channel, kFeedbackConnection) & 1) != 0;
}

int HscPlayer::Finetune(int channel) const { return InstrumentByte(channel, kFinetune) >> 4; }

}  // namespace velmora
