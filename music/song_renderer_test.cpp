// The player on the emulated chip: real sound at the chip's level, soft levels, exact tempo,
// the fade's end.
#include "music/song_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "music/sample_stats.h"
#include "music/song_builder.h"

namespace velmora {
namespace {

constexpr int kRate = 44100;

std::vector<std::int16_t> Render(SongRenderer& renderer, double seconds) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
  renderer.Render(samples);
  return samples;
}

TEST(SongRenderer, TestSongSoundsChangesAndStaysInRange) {
  const std::vector<std::uint8_t> song = DemoSong();
  SongRenderer renderer(kRate);
  renderer.Start(song);
  const std::vector<std::int16_t> samples = Render(renderer, 4.0);
  EXPECT_GT(Rms(samples), 500);
  EXPECT_LT(Peak(samples), 32767);
  // The pitch moves: zero crossings per quarter second take many different values.
  std::vector<int> crossings;
  for (std::size_t at = 0; at + kRate / 4 <= samples.size(); at += kRate / 4) {
    int count = 0;
    for (std::size_t i = at + 1; i < at + kRate / 4; ++i) {
      count += (samples[i - 1] < 0) != (samples[i] < 0);
    }
    crossings.push_back(count);
  }
  std::sort(crossings.begin(), crossings.end());
  EXPECT_GE(std::unique(crossings.begin(), crossings.end()) - crossings.begin(), 5);
}

// The chip's own level: one full-level sine operator swings to about a quarter of full scale,
// and nine additive channels in phase overdrive the output, which the emulator clips at the
// rails (it never wraps round to the other sign).
TEST(SongRenderer, PlaysAtTheChipsLevelAndClipsWhenOverdriven) {
  const auto render = [](int channels, std::uint8_t waveform, std::uint8_t connection) {
    SongBuilder builder(1);
    builder.Order({0, 0xFF});
    for (int c = 0; c < channels; ++c) {
      builder
          .Instrument(c, {.carrierCharacteristic = 0x21,
                          .modulatorCharacteristic = 0x21,
                          .modulatorLevel = static_cast<std::uint8_t>(connection ? 0 : 0x3F),
                          .carrierSustainRelease = 0x00,
                          .modulatorSustainRelease = 0x00,
                          .feedbackConnection = connection,
                          .carrierWaveform = waveform,
                          .modulatorWaveform = waveform})
          .Cell(0, 0, c, 49);
    }
    SongRenderer renderer(kRate);
    renderer.Start(builder.bytes());
    return Render(renderer, 0.5);
  };
  const std::vector<std::int16_t> one = render(1, 0, 0x00);
  EXPECT_GT(Peak(one), 7000);
  EXPECT_LT(Peak(one), 9500);
  for (std::uint8_t waveform : {0, 1, 2, 3}) {
    for (std::uint8_t feedback : {0x01, 0x0F}) {  // additive: both operators heard
      SCOPED_TRACE(testing::Message() << "waveform " << int{waveform} << " C0 " << int{feedback});
      EXPECT_GE(Peak(render(9, waveform, feedback)), 32767);
    }
  }
  // A smooth sine, 18 operators in phase: clipped, its steps stay small; a sum that wrapped
  // would jump from one rail to the other.
  const std::vector<std::int16_t> nine = render(9, 0, 0x01);
  int largestStep = 0;
  for (std::size_t i = 1; i < nine.size(); ++i) {
    largestStep = std::max(largestStep, std::abs(nine[i] - nine[i - 1]));
  }
  EXPECT_LT(largestStep, 20000);
}

// Total levels are attenuations of 0.75 dB a step, down to 47.25 dB at 63: the softest
// instrument levels and the 0xAn / 0xCn level effects (n x 4) are quieter, never silent.
TEST(SongRenderer, SoftLevelsAreQuieterAndStillHeard) {
  struct Case {
    std::string name;
    std::uint8_t carrierLevel;  // instrument byte
    std::uint8_t effect;        // on the note
    std::uint8_t connection;
    double expectedDb;          // against one operator at full level
  };
  const Case cases[] = {
      {"full level", 0, 0x00, 0x00, 0},
      {"instrument level 24", 24, 0x00, 0x00, -18},
      {"instrument level 45", 45, 0x00, 0x00, -33.75},
      {"instrument level 52", 52, 0x00, 0x00, -39},
      {"instrument level 63", 63, 0x00, 0x00, -47.25},
      {"A8 on a loud instrument", 0, 0xA8, 0x00, -24},
      {"AC", 0, 0xAC, 0x00, -36},
      {"AF", 0, 0xAF, 0x00, -45},
      // Both operators at level 60, in phase: 6 dB above one of them.
      {"CF on an additive instrument", 0, 0xCF, 0x01, -45 + 6.02},
  };
  double fullRms = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongBuilder builder(1);
    // A pure sine: in FM the modulator is silenced, when additive it is also set by 0xCn.
    builder.Order({0, 0xFF})
        .Instrument(0, {.carrierCharacteristic = 0x21,
                        .modulatorCharacteristic = 0x21,
                        .carrierLevel = c.carrierLevel,
                        .modulatorLevel = 0x3F,
                        .carrierSustainRelease = 0x00,
                        .feedbackConnection = c.connection})
        .Cell(0, 0, 0, 49, c.effect);
    SongRenderer renderer(kRate);
    renderer.Start(builder.bytes());
    const std::vector<std::int16_t> samples = Render(renderer, 0.5);
    const double rms = Rms(std::span(samples).subspan(kRate / 10));
    if (c.expectedDb == 0) {
      fullRms = rms;
    }
    ASSERT_GT(fullRms, 0);
    EXPECT_GT(rms, 10) << "still heard";
    EXPECT_NEAR(20 * std::log10(rms / fullRms), c.expectedDb, 1.5);
  }
}

TEST(SongRenderer, WaveformSelectIsHonoured) {
  // A half-sine carrier with a silent modulator never swings below zero.
  SongBuilder builder(1);
  builder.Order({0, 0xFF})
      .Instrument(0, {.carrierCharacteristic = 0x21,
                      .modulatorLevel = 0x3F,
                      .carrierSustainRelease = 0x00,
                      .carrierWaveform = 1})
      .Cell(0, 0, 0, 49);
  SongRenderer renderer(kRate);
  renderer.Start(builder.bytes());
  const std::vector<std::int16_t> samples = Render(renderer, 0.3);
  EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 1000);
  EXPECT_GT(*std::min_element(samples.begin(), samples.end()), -50);
}

TEST(SongRenderer, RepeatedNoteRestartsItsAttack) {
  // The key-off and key-on of a repeated note reach the emulator with no sample between.
  SongBuilder builder(1);
  builder.Order({0, 0xFF})
      .Instrument(0, {.carrierCharacteristic = 0x21,
                      .modulatorLevel = 0x3F,
                      .carrierAttackDecay = 0xF4,
                      .carrierSustainRelease = 0xF0})
      .Cell(0, 0, 0, 49)
      .Cell(0, 16, 0, 49);
  SongRenderer renderer(kRate);
  renderer.Start(builder.bytes());
  // Row 16 plays on tick 33, which starts at sample ceil(32 x 2422.2).
  const std::vector<std::int16_t> samples = Render(renderer, 2.0);
  const std::size_t secondNote = (32ull * kRate * 65536 + 1193181) / 1193182;
  const double before = Rms(std::span(samples).subspan(secondNote - 2000, 2000));
  const double after = Rms(std::span(samples).subspan(secondNote + 100, 2000));
  EXPECT_GT(after, 600);
  EXPECT_GT(after, before * 4);
}

TEST(SongRenderer, AttackRateZeroNeverSounds) {
  // G-4 on channel 1 at row 16. The emulator's envelope does not move at attack rate 0, so an
  // all-zero record is silent. One full-level operator with a rate comes to about 0.18 of full
  // scale (RMS): that is what an operator that sounds at all gives.
  // Emulator quirk: at key-on it restarts the envelope from silence, also with rate 0, while a
  // real OPL2 starts the attack from the level the envelope holds. A note held by release
  // rate 0 (an instrument change keys it off, then writes the new record's rate 0) rings on
  // and falls silent at the next key-on here; a real chip would keep it at that level.
  const HscInstrument held{
      .carrierCharacteristic = 0x21, .modulatorLevel = 0x3F, .carrierSustainRelease = 0x00};
  struct Case {
    std::string name;
    HscInstrument first;
    std::vector<std::pair<int, std::uint8_t>> notes;    // row, note byte; 0x80 = to instrument 9
    double beforeLow, beforeHigh, afterLow, afterHigh;  // RMS / full scale around row 16
  };
  const Case cases[] = {
      {"all-zero record", HscInstrument::Zero(), {{16, 56}}, 0, 0.0001, 0, 0.0001},
      {"attack rate 0 on the carrier only, additive: the modulator sounds",
       {0, 0, 0, 0, 0x00, 0xF0, 0, 0, 0x01, 0, 0, 0},
       {{16, 56}},
       0,
       0.0001,
       0.14,
       0.22},
      {"held note, then the all-zero record",
       held,
       {{0, 56}, {8, 0x80}, {16, 56}},
       0.02,
       1,
       0,
       0.0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongBuilder builder(1);
    builder.Order({0, 0xFF}).Instrument(1, c.first).Instrument(9, HscInstrument::Zero());
    for (auto [row, note] : c.notes) {
      builder.Cell(0, row, 1, note, note == 0x80 ? 0x89 : 0);
    }
    SongRenderer renderer(kRate);
    renderer.Start(builder.bytes());
    const std::vector<std::int16_t> samples = Render(renderer, 2.5);
    // Row 16 plays on tick 33, which starts at sample ceil(32 x 2422.2).
    const std::size_t note = (32ull * kRate * 65536 + 1193181) / 1193182;
    const double before = Rms(std::span(samples).subspan(note - 10000, 8000)) / 32768;
    const double after = Rms(std::span(samples).subspan(note + 2000, 20000)) / 32768;
    EXPECT_GE(before, c.beforeLow);
    EXPECT_LE(before, c.beforeHigh);
    EXPECT_GE(after, c.afterLow);
    EXPECT_LE(after, c.afterHigh);
  }
}

TEST(SongRenderer, TicksFollowSampleTimeExactly) {
  const std::vector<std::uint8_t> song = DemoSong();
  SongRenderer whole(kRate);
  whole.Start(song);
  const std::vector<std::int16_t> expected = Render(whole, 10.0);
  // Tick k is due at sample k x 44100 x 65536 / 1193182; the first at sample 0.
  EXPECT_EQ(whole.player().ticks(), 183);

  SongRenderer pieces(kRate);
  pieces.Start(song);
  std::vector<std::int16_t> samples(expected.size());
  std::size_t at = 0;
  for (std::size_t size = 1; at < samples.size(); size = size * 7 % 3001 + 1) {
    const std::size_t count = std::min(size, samples.size() - at);
    pieces.Render(std::span(samples).subspan(at, count));
    at += count;
  }
  EXPECT_EQ(samples, expected);
}

TEST(SongRenderer, FadeEndsInSilenceWithinThreeAndAHalfSeconds) {
  const std::vector<std::uint8_t> song = DemoSong();
  SongRenderer renderer(kRate);
  renderer.Start(song);
  Render(renderer, 2.0);
  renderer.StartFade();
  const std::vector<std::int16_t> fading = Render(renderer, 1.0);
  EXPECT_GT(Rms(fading), 20) << "still audible a second into the fade";
  Render(renderer, 2.2);
  const std::vector<std::int16_t> after = Render(renderer, 1.0);
  EXPECT_TRUE(renderer.player().fadedOut());
  EXPECT_LE(Peak(after), 2);
  EXPECT_EQ(renderer.player().info().playing, 255);
}

}  // namespace
}  // namespace velmora
