// The song notation: where each field lands in the HSC bytes, the faults it names, and the
// checks of a finished song file.
#include "tools/songs/song_notation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/songs/song_playthrough.h"

namespace velmora {
namespace {

// Small notation sources go through CompileSong, whose bytes are compared with hand-worked values
// and whose errors are compared word for word, so rewording a message breaks a test. CheckHscSong
// gets a byte buffer patched in place, and the playthrough judges get made-up figures with nothing
// rendered. The last test joins the whole chain, from notation to bytes to sound on the emulated
// chip.
constexpr std::size_t kOrder = kHscInstrumentBytes;
// A row is 18 bytes, two for each of nine channels: the note byte, then the effect byte at Cell()
// + 1.
constexpr std::size_t Cell(int pattern, int row, int channel) {
  return kHscHeaderBytes + pattern * kHscPatternBytes + row * 18 + channel * 2;
}

TEST(SongNotation, PutsEveryFieldWhereThePlayerReadsIt) {
  // The carrier is written before the modulator, and the modulator leaves out sustain and release,
  // which must come out as 0. Blank cells hold the places of channels 0-7 so that the last one
  // lands on channel 8.
  const std::string source = R"(# a comment
instrument 2 "pad"
  carrier tremolo=1 sustaining=1 multiplier=3 ksl=2 level=5 attack=12 decay=4 sustain=3 release=9 wave=2
  modulator vibrato=1 ksr=1 multiplier=15 level=63 attack=1 decay=15 wave=1
  feedback=5 connection=additive finetune=3
order 1 0 1 loop 1
pattern 1
0  | C-0 F2 | --- .. | B-7 .. | off .. | i2a ..
63 |        |        |        |        |        |        |        |        | A#3 A4 # last one
)";
  const CompiledSong song = CompileSong(source, 2);
  ASSERT_EQ(song.error, "");
  // Stops the test here on a wrong size, since the loop below indexes the bytes unchecked.
  ASSERT_EQ(song.bytes.size(), HscSongBytes(2));
  struct Case {
    std::size_t offset;
    int value;
  };
  // Instrument 2 starts at 2 * 12 = 24, and its paired operator bytes put the carrier first.
  // Fields share bytes: 0xA3 is tremolo 0x80 + sustaining 0x20 + multiplier 3, and 0x0B is
  // feedback 5 shifted up one bit plus 1 for additive. A note is octave * 12 + semitone + 1, so
  // A#3 is 36 + 10 + 1 = 47 and 0 stays free for no note.
  const Case cases[] = {
      {24 + 0, 0xA3},
      {24 + 1, 0x5F},
      {24 + 2, 0x85},
      {24 + 3, 0x3F},
      {24 + 4, 0xC4},
      {24 + 5, 0x1F},
      {24 + 6, 0x39},
      {24 + 7, 0x00},
      {24 + 8, 0x0B},
      {24 + 9, 0x02},
      {24 + 10, 0x01},
      {24 + 11, 0x30},
      {kOrder, 1},
      {kOrder + 1, 0},
      {kOrder + 2, 1},
      {kOrder + 3, 0x81},
      {kOrder + 4, 0xFF},
      {kOrder + 50, 0xFF},
      {Cell(1, 0, 0), 1},
      {Cell(1, 0, 0) + 1, 0xF2},
      {Cell(1, 0, 1), 0},
      {Cell(1, 0, 2), 96},
      {Cell(1, 0, 3), 0x7F},
      {Cell(1, 0, 4), 0x80},
      {Cell(1, 0, 4) + 1, 0x2A},
      {Cell(1, 63, 8), 47},
      {Cell(1, 63, 8) + 1, 0xA4},
      {Cell(0, 0, 0), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(song.bytes[c.offset], c.value) << "offset " << c.offset;
  }
}

TEST(SongNotation, NamesTheLineAtFault) {
  struct Case {
    std::string source;
    std::string error;
  };
  // Each source is compiled for two patterns, so 2 is the first number out of range. "order 0 loop
  // 1" fails because its only slot is slot 0. A missing order line belongs to no line, so that
  // error carries no number.
  const Case cases[] = {
      {"order 0\npattern 0\n0 | C-4 05\n",
       "line 3: effect '05' is one that HSC players read differently"},
      {"order 0\npattern 0\n0 | C-8 ..\n", "line 3: 'C-8' is no note, ---, off or iNN"},
      {"order 0 2\n", "line 1: order entry '2' is no pattern below 2"},
      {"order 0 loop 1\n", "line 1: 'loop N' ends the order line and names one of its slots"},
      {"pattern 2\n", "line 1: pattern wants a number below 2"},
      {"instrument 0\n carrier level=64\n", "line 2: level goes up to 63"},
      {"order 0\npattern 0\n64 | C-4 ..\n", "line 3: a row starts with its number 0-63 and a '|'"},
      {"order 0\npattern 0\n0 | i01 F2\n", "line 3: an instrument change takes its cell alone"},
      {"pattern 0\n", "the song has no order line"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompileSong(c.source, 2).error, c.error);
  }
}

TEST(SongNotation, ChecksAFinishedSongFile) {
  std::vector<std::uint8_t> song(HscSongBytes(3), 0);
  // Clears all 51 slots first, so nothing of the previous case's list remains. The filler 0 is
  // itself a playable pattern, which is why {0, 1} never reaches an end.
  const auto order = [&](std::vector<std::uint8_t> list) {
    std::fill(song.begin() + kOrder, song.begin() + kHscHeaderBytes, 0);
    std::copy(list.begin(), list.end(), song.begin() + kOrder);
  };
  struct Case {
    std::vector<std::uint8_t> list;
    std::string error;
  };
  // 0x80 + N jumps to slot N: 0x81 in slot 3 goes back to slot 1, while 0x82 in slot 1 points
  // forward and is refused.
  const Case cases[] = {
      {{0, 1, 2, 0x81, 0xFF}, ""},
      {{0, 3, 0xFF}, "order slot 1 plays pattern 3 of 3"},
      {{0, 0x82, 0xFF}, "order slot 1 jumps to no pattern slot before it"},
      {{0xFF}, "the order list is empty"},
      {{0, 1}, "the order list does not end inside its 51 slots"},
  };
  for (const Case& c : cases) {
    order(c.list);
    EXPECT_EQ(CheckHscSong(song, 3), c.error);
  }
  // The buffer still holds the unended list of the last case, so this also requires the size to be
  // reported ahead of any order fault.
  song.pop_back();
  EXPECT_EQ(CheckHscSong(song, 3), "is 5042 bytes, not 5043 (3 patterns)");
}

TEST(SongPlaythrough, NamesWhatIsWrongWithAPass) {
  // Fills Playthrough by position, so the order of its fields matters here. The overall rms stays
  // 0, as PlaythroughFault doesn't read it.
  const auto pass = [](std::vector<double> rms, double peak = 0.5, bool ended = true,
                       bool missing = false) {
    return Playthrough{ended, missing, static_cast<double>(rms.size()), rms, peak};
  };
  struct Case {
    Playthrough pass;
    std::string fault;
  };
  const Case cases[] = {
      {pass({0.0, 0.02, 0.05, 0.04}), ""},  // a quiet first second is how songs start
      {pass({0.02, 0.05, 0.04}, 0.5, false), "the order list never comes round"},
      {pass({0.02, 0.05, 0.04}, 0.5, true, true),
       "a row came from a pattern the song does not hold"},
      {pass({0.02, 0.05}), "one pass lasts under three seconds"},
      {pass({0.02, 0.05, 0.04}, 1.0), "the sound clips"},
      {pass({0.02, 0.05, 0.001, 0.04}), "silent in second 3"},
      {pass({0.04, 0.04, 0.041, 0.04}), "one level all through"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaythroughFault(c.pass), c.fault);
  }
}

TEST(SongPlaythrough, NamesALevelOutsideOurSongsWindow) {
  struct Case {
    double peak, rms;
    std::string fault;
  };
  // Only the second case breaks the peak limit; the others pass it, so the average decides their
  // result.
  const Case cases[] = {
      {0.70, 0.14, ""},  // -3.1 dBFS peak, -17.1 dBFS RMS
      {0.90, 0.14, "peaks at -0.9 dBFS, not below -1 dBFS"},
      {0.70, 0.09, "averages -20.9 dBFS RMS, outside -20 to -14 dBFS"},
      {0.85, 0.21, "averages -13.6 dBFS RMS, outside -20 to -14 dBFS"},
      // The chip's old fixed 13.5 dB of headroom left the songs here.
      {0.19, 0.039, "averages -28.2 dBFS RMS, outside -20 to -14 dBFS"},
  };
  for (const Case& c : cases) {
    Playthrough pass;
    pass.peak = c.peak;
    pass.rms = c.rms;
    EXPECT_EQ(LevelFault(pass), c.fault);
  }
}

TEST(SongPlaythrough, PlaysACompiledSongOnTheChip) {
  const CompiledSong song = CompileSong(
      "instrument 0\n carrier multiplier=1 attack=15 decay=2 sustain=2 release=5 sustaining=1\n"
      " modulator multiplier=1 level=30 attack=15\n"
      "order 0\npattern 0\n0 | C-4 ..\n32 | off ..\n",
      1);
  ASSERT_EQ(song.error, "");
  const Playthrough played = PlayThrough(song.bytes);
  EXPECT_TRUE(played.endedInTime);
  // PlayThrough counts whole seconds, so 7.03 is rounded up to 8.
  EXPECT_NEAR(played.seconds, 8, 1);         // 64 rows at two ticks a row: 7.03 seconds
  // Row 32 falls about 3.5 seconds in, so index 1 lies inside the held note and index 5 well after
  // key off.
  EXPECT_GT(played.rmsPerSecond[1], 0.005);  // the note sounds for its 32 rows ...
  EXPECT_LT(played.rmsPerSecond[5], 0.001);  // ... and is gone after its release
  double squares = 0;  // the whole pass's RMS is the quadratic mean of its seconds'
  for (const double second : played.rmsPerSecond) {
    squares += second * second;
  }
  EXPECT_NEAR(played.rms, std::sqrt(squares / played.seconds), 1e-9);
}

}  // namespace
}  // namespace velmora
