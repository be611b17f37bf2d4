// Register traffic and PlayerInfo of the HSC player on small hand-made songs, tick by tick.
#include "music/hsc_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/fake_opl2_sink.h"
#include "music/song_builder.h"

namespace velmora {
namespace {

using Log = std::vector<std::string>;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// One cell of a hand-made song. The row number is not stored here: it is the element's index in
// the vector, and {0, 0} is an empty cell.
struct Row {
  std::uint8_t note;
  std::uint8_t effect;
};

// A player started on `song`, with the start's writes taken out of the log.
struct Session {
  // The writes are kept in startLog rather than dropped, so that the first Tick() log holds that
  // tick's traffic alone while tests can still look at the start.
  explicit Session(const SongBuilder& builder) : song(builder.bytes()) {
    player.Start(song, chip);
    startLog = chip.Take();
  }
  Log Tick() {
    player.Tick(chip);
    return chip.Take();
  }
  // The logs of `rows` row ticks at the initial speed of 2 (rows play on ticks 1, 3, 5...).
  std::vector<Log> RowTicks(int rows) {
    // The two-tick step holds only while the speed stays 2. A song whose cells change the speed
    // has to call Tick() itself, or the silent second tick fails here.
    std::vector<Log> logs;
    for (int r = 0; r < rows; ++r) {
      logs.push_back(Tick());
      EXPECT_THAT(Tick(), IsEmpty()) << "nothing happens between rows";
    }
    return logs;
  }

  // The player reads the song through a span over this vector, so the session owns the bytes and
  // must not change them while the player runs. The builder may be a temporary.
  std::vector<std::uint8_t> song;
  FakeOpl2Sink chip;
  HscPlayer player;
  Log startLog;
};

// Start() puts instrument c on channel c, so giving the instrument the channel's own number makes
// it sound without an instrument change. The order list is pattern 0 and then the end marker.
SongBuilder OneChannelSong(int channel, const std::vector<Row>& rows,
                           const HscInstrument& instrument = {}) {
  SongBuilder builder(1);
  builder.Order({0, 0xFF}).Instrument(channel, instrument);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    builder.Cell(0, static_cast<int>(r), channel, rows[r].note, rows[r].effect);
  }
  return builder;
}

TEST(HscPlayer, StartResetsTheChipAndProgramsInstrumentsZeroToEight) {
  SongBuilder builder(1);
  builder.Order({0}).Instrument(8, {}).Instrument(0, {.carrierCharacteristic = 0x21,
                                                      .modulatorCharacteristic = 0x32,
                                                      .carrierLevel = 0x4A,
                                                      .modulatorLevel = 0x45,
                                                      .carrierAttackDecay = 0xF1,
                                                      .modulatorAttackDecay = 0xE2,
                                                      .carrierSustainRelease = 0x13,
                                                      .modulatorSustainRelease = 0x24,
                                                      .feedbackConnection = 0x0C,
                                                      .carrierWaveform = 0x01,
                                                      .modulatorWaveform = 0x02});
  Session s(builder);
  // Four chip-wide entries (the reset and three registers), then twelve writes for each of nine
  // channels, 112 in all. Later tests index into the log by this layout.
  ASSERT_EQ(s.startLog.size(), 4u + 9 * 12);
  // Entries 4 to 15 belong to channel 0: key-off, then each operator register with the modulator
  // before the carrier, and the feedback and connection byte last. 0x0C has bit 0 clear, so the
  // modulator level 0x45 goes out as stored, while the carrier's 0x4A becomes 0xCA.
  EXPECT_THAT(Log(s.startLog.begin(), s.startLog.begin() + 16),
              ElementsAre("reset", "01=20", "08=40", "BD=00", "B0=00", "20=32", "23=21", "40=45",
                          "43=CA", "60=E2", "63=F1", "80=24", "83=13", "E0=02", "E3=01", "C0=0C"));
  EXPECT_THAT(Log(s.startLog.end() - 12, s.startLog.end()),
              ElementsAre("B8=00", "32=01", "35=01", "52=00", "55=00", "72=F0", "75=F0", "92=0F",
                          "95=0F", "F2=00", "F5=00", "C8=00"));
  // The playing field is a byte flag: 255 while the song runs, 0 once it has stopped.
  EXPECT_EQ(s.player.info().playing, 255);
  EXPECT_THAT(s.player.info().instrument, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8));
}

// A level byte with bit 6 set has bit 7 flipped, so 0x4A goes out as 0xCA and 0xCA as 0x4A, while
// 0x85 and 0x8A stay as they are. The carrier always gets this; the modulator only when bit 0 of
// the connection byte is set.
TEST(HscPlayer, LevelBytesSwapKeyScaleCodesWhereTheTrackerDoes) {
  struct Case {
    std::uint8_t carrier, modulator, connection;
    std::string carrierWrite, modulatorWrite;
  };
  const Case cases[] = {
      {0x4A, 0x45, 0x00, "43=CA", "40=45"},  // FM: the modulator goes as stored
      {0x4A, 0x45, 0x01, "43=CA", "40=C5"},  // additive: both corrected
      {0xCA, 0x85, 0x01, "43=4A", "40=85"},
      {0x8A, 0x3F, 0x01, "43=8A", "40=3F"},  // bit 6 clear: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carrierWrite + " " + c.modulatorWrite);
    SongBuilder builder(1);
    builder.Instrument(0, {.carrierLevel = c.carrier,
                           .modulatorLevel = c.modulator,
                           .feedbackConnection = c.connection});
    Session s(builder);
    // Entries 0-3 are chip-wide, 4 is channel 0's key-off and 5-6 are the characteristics, which
    // leaves its modulator level at 7 and its carrier level at 8.
    EXPECT_EQ(s.startLog[7], c.modulatorWrite);
    EXPECT_EQ(s.startLog[8], c.carrierWrite);
  }
}

// Each case gives the exact writes of every row, so a write too many, a missing one or a changed
// order fails as surely as a wrong value.
TEST(HscPlayer, NotesKeyOffsAndSlidesReachTheChipAtTheRowEnd) {
  struct Case {
    std::string name;
    std::uint8_t finetune;
    std::vector<Row> rows;  // channel 4
    std::vector<Log> rowLogs;
  };
  // Notes count from 1: 49 is 48 semitones up, octave 4, semitone 0, frequency 0x16B. The high
  // register is key-on 0x20, octave 4 << 2 = 0x10 and the frequency's top bits 0x01, giving 0x31;
  // a key-off (0x7F) leaves 0x11. Slides move by the low nibble plus one: 0x12 adds 3, so 0x6B
  // becomes 0x6E, and finetune 2 makes it 0x70. At octave 8 the octave bits carry into the key
  // bit: 0x20 + 0x20 + 0x01 = 0x41, with bit 5 clear.
  const Case cases[] = {
      {"finetune 2 is added to the low byte on every row",
       0x20,
       {{49, 0}, {0, 0x12}, {0x7F, 0}},
       {{"B4=00", "A4=6D", "B4=31"}, {"A4=70", "B4=31"}, {"A4=70", "B4=11"}}},
      {"without finetune only changed channels are written",
       0x00,
       {{49, 0}, {0, 0}, {0, 0x1F}, {0x7F, 0}},
       {{"B4=00", "A4=6B", "B4=31"}, {}, {"A4=7B", "B4=31"}, {"A4=7B", "B4=11"}}},
      {"slides wrap in the low byte without a carry",
       0x00,
       {{54, 0}, {0, 0x1F}, {0, 0x1F}, {0, 0x20}, {0, 0x2F}},
       {{"B4=00", "A4=E5", "B4=31"},
        {"A4=F5", "B4=31"},
        {"A4=05", "B4=31"},
        {"A4=04", "B4=31"},
        {"A4=F4", "B4=31"}}},
      {"a slide in the note's cell shifts the new note",
       0x00,
       {{13, 0x11}},
       {{"B4=00", "A4=6D", "B4=25"}}},
      {"a repeated note keys off first",
       0x00,
       {{96, 0}, {96, 0}},
       {{"B4=00", "A4=AE", "B4=3E"}, {"B4=00", "A4=AE", "B4=3E"}}},
      {"octaves 8 and up leave the key bit clear",
       0x00,
       {{97, 0}, {126, 0}},
       {{"B4=00", "A4=6B", "B4=41"}, {"B4=00", "A4=E5", "B4=49"}}},
      {"a slide after a key-off keeps the key off",
       0x00,
       {{49, 0}, {0x7F, 0}, {0, 0x10}},
       {{"B4=00", "A4=6B", "B4=31"}, {"A4=6B", "B4=11"}, {"A4=6C", "B4=11"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(OneChannelSong(4, c.rows, {.finetune = c.finetune}));
    EXPECT_EQ(s.RowTicks(static_cast<int>(c.rows.size())), c.rowLogs);
  }
}

// The new level is the low nibble times four: 0xA5 gives 5 << 2 = 0x14. The instrument's carrier
// level is 0x80 so that a key-scale bit surviving the effect would show up. 0xA_ sets the carrier,
// 0xB_ the modulator, and 0xC_ the carrier plus, with an additive connection, the modulator.
TEST(HscPlayer, LevelEffectsWriteTheWholeByteAtOnce) {
  struct Case {
    std::uint8_t connection, effect;
    Log log;
  };
  const Case cases[] = {
      {0x00, 0xA5, {"4C=14"}},          {0x00, 0xAF, {"4C=3C"}}, {0x00, 0xB3, {"49=0C"}},
      {0x01, 0xB3, {"49=0C"}},          {0x00, 0xC2, {"4C=08"}}, {0x01, 0xC2, {"4C=08", "49=08"}},
      {0x01, 0xC0, {"4C=00", "49=00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.log));
    Session s(OneChannelSong(4, {{0, c.effect}},
                             {.carrierLevel = 0x80, .feedbackConnection = c.connection}));
    EXPECT_EQ(s.Tick(), c.log);
  }
}

// The row length becomes the low nibble plus one, whatever the high nibble: 0x37 gives 8 ticks.
// Effect 0x00 is no effect at all and leaves the initial 2, where the formula would give 1. 0x01
// is absent because it is the pattern break.
TEST(HscPlayer, UnmatchedEffectsSetTheSpeed) {
  struct Case {
    std::uint8_t effect;
    int ticksPerRow;
  };
  const Case cases[] = {{0x00, 2}, {0xF0, 1}, {0xF5, 6},  {0xFF, 16}, {0x02, 3}, {0x03, 4},
                        {0x05, 6}, {0x06, 7}, {0x0F, 16}, {0x37, 8},  {0x41, 2}, {0x5F, 16},
                        {0x62, 3}, {0x73, 4}, {0x84, 5},  {0x95, 6},  {0xD3, 4}, {0xE0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.effect));
    Session s(OneChannelSong(0, {{0, c.effect}, {49, 0}}));
    EXPECT_THAT(s.Tick(), IsEmpty());
    // The first tick has already played row 0, so ticksPerRow - 1 silent ticks remain before row
    // 1. For 0xF0 that is none, and the note comes on the very next tick.
    for (int tick = 1; tick < c.ticksPerRow; ++tick) {
      EXPECT_THAT(s.Tick(), IsEmpty());
    }
    EXPECT_THAT(s.Tick(), ElementsAre("B0=00", "A0=6B", "B0=31"));
    EXPECT_EQ(s.player.info().row, 1);
  }
}

// A note byte with bit 7 set turns the cell into an instrument change and its effect byte into the
// instrument number, so 0x85 selects instrument 5. No note is started by such a cell.
TEST(HscPlayer, InstrumentChangeKeysOffAndReprograms) {
  SongBuilder builder(1);
  builder.Order({0, 0xFF})
      .Instrument(5, {.carrierLevel = 0x11, .feedbackConnection = 0x03})
      .Instrument(9, {.finetune = 0x30})
      .Cell(0, 0, 0, 0x80, 0x85)
      .Cell(0, 1, 0, 0x80, 0x85)  // same instrument: nothing at all
      .Cell(0, 2, 0, 49, 0)
      .Cell(0, 3, 0, 0xC3, 0x89)  // any note byte from 0x80, instrument = effect & 0x7F
      .Cell(0, 4, 0, 0x80, 0xF0)  // 0x70: the effect byte is not run as a speed
      .Cell(0, 5, 0, 49, 0);
  Session s(builder);
  const std::vector<Log> logs = s.RowTicks(5);
  // The same twelve writes, in the same order, as a channel gets at the start. Channel 0 held
  // instrument 0 until now, so 5 counts as a change.
  EXPECT_THAT(logs[0], ElementsAre("B0=00", "20=01", "23=01", "40=00", "43=11", "60=F0", "63=F0",
                                   "80=0F", "83=0F", "E0=00", "E3=00", "C0=03"));
  EXPECT_THAT(logs[1], IsEmpty());
  // Finetune 3 turns the stored low byte 0x6B into 0x6E. The key-off that comes with the change
  // does not clear the key bit in the stored word, so writing that word back keys the channel on
  // again.
  EXPECT_THAT(logs[2], ElementsAre("B0=00", "A0=6B", "B0=31"));
  // With a finetune the row end puts the old frequency word back, key bit and all.
  EXPECT_THAT(Log(logs[3].end() - 2, logs[3].end()), ElementsAre("A0=6E", "B0=31"));
  EXPECT_EQ(logs[4].front(), "B0=00");
  EXPECT_EQ(s.player.info().instrument[0], 0x70);
  // Had 0xF0 been run as a speed, row 5 would have played on the tick after row 4, which
  // RowTicks() requires to be silent.
  EXPECT_THAT(s.Tick(), ElementsAre("B0=00", "A0=6B", "B0=31")) << "speed still 2";
}

TEST(HscPlayer, NotesOnlyKeyTheInstrumentTheChannelWasProgrammedWith) {
  // G-4 on channel 1. The channel's instrument reaches the chip at the start or at a change,
  // and a note writes nothing but its key-off, frequency and key-on, so an all-zero record
  // (attack rate 0) leaves every operator register of the channel at 0 when the note sounds.
  const Log zeroRecord = {"21=00", "24=00", "41=00", "44=00", "61=00", "64=00",
                          "81=00", "84=00", "E1=00", "E4=00", "C1=00"};
  const Log defaultRecord = {"21=01", "24=01", "41=00", "44=00", "61=F0", "64=F0",
                             "81=0F", "84=0F", "E1=00", "E4=00", "C1=00"};
  // Note 56 is 55 semitones up: octave 4, semitone 7, frequency 0x220. The high byte is 0x20 +
  // 0x10 + 0x02 = 0x32.
  const Log note = {"B1=00", "A1=20", "B1=32"};
  struct Case {
    std::string name;
    HscInstrument first;  // instrument 1, on channel 1 from the start
    std::vector<Row> rows;
    Log startRecord;
    std::vector<Log> rowLogs;
  };
  // The first two cases differ only in the record programmed at the start, yet their note logs are
  // equal. The third changes instrument on row 0 and so expects the key-off followed by the eleven
  // record writes there.
  const Case cases[] = {
      {"all-zero instrument from the start",
       HscInstrument::Zero(),
       {{0, 0}, {0, 0}, {56, 0}},
       zeroRecord,
       {{}, {}, note}},
      {"the fixture's default instrument is not all zero",
       {},
       {{0, 0}, {0, 0}, {56, 0}},
       defaultRecord,
       {{}, {}, note}},
      {"changed to the all-zero instrument 9",
       {},
       {{0x80, 0x89}, {0, 0}, {56, 0}},
       defaultRecord,
       {[&] {
          Log change = {"B1=00"};
          change.insert(change.end(), zeroRecord.begin(), zeroRecord.end());
          return change;
        }(),
        {},
        note}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongBuilder builder = OneChannelSong(1, c.rows, c.first);
    builder.Instrument(9, HscInstrument::Zero());
    Session s(builder);
    // reset, 01, 08, BD, channel 0's key-off and record, then channel 1's.
    ASSERT_EQ(s.startLog.at(16), "B1=00");
    EXPECT_EQ(Log(s.startLog.begin() + 17, s.startLog.begin() + 28), c.startRecord);
    EXPECT_EQ(s.RowTicks(static_cast<int>(c.rows.size())), c.rowLogs);
  }
}

// At one row per tick, played[n] is the position after tick n. Pattern 0 breaks on row 5, so
// pattern 1 fills entries 6 to 69. Its break on row 63 coincides with the pattern's natural end;
// advancing for both would skip slot 2.
TEST(HscPlayer, BreaksAndPatternEndsMoveThroughTheOrderList) {
  SongBuilder builder(3);
  builder.Order({0, 1, 2, 0xFF})
      .Cell(0, 0, 8, 0, 0xF0)  // speed 1: a row per tick
      .Cell(0, 5, 3, 0, 0x01)
      .Cell(1, 63, 3, 0, 0x01)  // a break on the last row advances once
      .Cell(2, 1, 0, 0, 0x01);
  Session s(builder);
  std::vector<std::pair<int, int>> played;
  for (int tick = 0; tick < 6 + 64 + 2 + 2; ++tick) {
    s.Tick();
    played.emplace_back(s.player.info().orderPosition, s.player.info().row);
  }
  EXPECT_EQ(played[5], std::make_pair(0, 5));
  EXPECT_EQ(played[6], std::make_pair(1, 0));
  EXPECT_EQ(played[69], std::make_pair(1, 63));
  EXPECT_EQ(played[70], std::make_pair(2, 0));
  EXPECT_EQ(played[71], std::make_pair(2, 1));
  EXPECT_EQ(played[72], std::make_pair(0, 0));
  EXPECT_EQ(s.player.loops(), 1);
}

TEST(HscPlayer, OrderListMarkersEndsAndLoops) {
  struct Case {
    std::string name;
    std::vector<std::pair<int, std::uint8_t>> slots;  // beyond the all-ends default
    std::vector<int> positions;                       // one per tick
    int loops;
    std::vector<int> walk;
  };
  // Jump back, traced: slot 0 plays, then slot 1, then slot 2 holds 0x81, which leads to slot 1
  // again, and so on. Marker slots never appear among the positions. 0x40 is past the last pattern
  // number 0x31 and has no marker bit, so it acts as an end; 0xB1 asks for slot 49, beyond the
  // limit of 48, and goes to slot 0.
  const Case cases[] = {
      {"end loops to slot 0", {{0, 0}, {1, 1}, {2, 0xFF}}, {0, 1, 0, 1}, 2, {0, 1}},
      {"jump forward", {{0, 0}, {1, 0x83}, {2, 1}, {3, 2}}, {0, 3, 0, 3}, 2, {0, 3}},
      {"jump back", {{0, 0}, {1, 1}, {2, 0x81}}, {0, 1, 1, 1}, 3, {0, 1}},
      {"invalid pattern number ends", {{0, 0}, {1, 0x40}}, {0, 0, 0}, 3, {0}},
      {"jump to 49 means slot 0", {{0, 0}, {1, 1}, {2, 0xB1}}, {0, 1, 0}, 1, {0, 1}},
      {"jump to 48", {{0, 0}, {1, 0xB0}, {48, 1}}, {0, 48, 0}, 1, {0, 48}},
      {"markers are followed", {{0, 0}, {1, 0x83}, {3, 0x85}, {5, 1}}, {0, 5, 0}, 1, {0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongBuilder builder(3);
    for (int p = 0; p < 3; ++p) {
      // A break and speed 1 on row 0 of every pattern make each tick play one row and move on one
      // slot, so the positions can be listed one per tick.
      builder.Cell(p, 0, 7, 0, 0x01).Cell(p, 0, 8, 0, 0xF0);
    }
    for (auto [slot, entry] : c.slots) {
      builder.OrderSlot(slot, entry);
    }
    Session s(builder);
    std::vector<int> positions;
    for (std::size_t tick = 0; tick < c.positions.size(); ++tick) {
      s.Tick();
      positions.push_back(s.player.info().orderPosition);
      EXPECT_EQ(s.player.info().pattern, s.song[HscSong::kOrderOffset + positions.back()]);
    }
    EXPECT_EQ(positions, c.positions);
    // The count goes up in the tick that plays a slot's last row, while orderPosition still names
    // that slot. In the first case the fourth tick shows slot 1 and has already counted the second
    // return.
    EXPECT_EQ(s.player.loops(), c.loops);
    EXPECT_EQ(OrderWalk(HscSong(s.song)), c.walk);
  }
}

// With every slot holding pattern 0 nothing ends the list, so play must wrap after slot 50 by
// itself. The byte after that slot is already pattern data and must not be taken as an order
// entry.
TEST(HscPlayer, ListWithoutAnEndPlaysSlotFiftyThenSlotZero) {
  SongBuilder builder(1);
  builder.Cell(0, 0, 7, 0, 0x01).Cell(0, 0, 8, 0, 0xF0);
  for (int slot = 0; slot < HscSong::kOrderSlots; ++slot) {
    builder.OrderSlot(slot, 0);
  }
  Session s(builder);
  for (int tick = 0; tick < 51; ++tick) {
    s.Tick();
  }
  EXPECT_EQ(s.player.info().orderPosition, 50);
  s.Tick();
  EXPECT_EQ(s.player.info().orderPosition, 0);
  EXPECT_EQ(s.player.loops(), 1);
}

TEST(HscPlayer, OrderListThatReachesNoPatternStopsTheSong) {
  // 0xFF and 0x50 both lead to slot 0, which is themselves. 0x81 goes to slot 1, whose 0x80 goes
  // back to slot 0. FindPatternSlot() gives up on such circles after 52 steps and returns nothing.
  for (std::uint8_t first : {0xFF, 0x81, 0x50}) {
    SCOPED_TRACE(static_cast<int>(first));
    SongBuilder builder(1);
    builder.OrderSlot(0, first).OrderSlot(1, 0x80);
    Session s(builder);
    EXPECT_FALSE(s.player.playing());
    EXPECT_EQ(s.player.info().playing, 0);
    // Start() also writes BD=00 as its fourth entry, but as the last entry it closes the silencing
    // writes that follow the instruments.
    EXPECT_EQ(s.startLog.back(), "BD=00");
    EXPECT_THAT(s.Tick(), IsEmpty());
  }
}

// One pattern is stored and the list asks for number 3, so its cells read as empty and pattern 0's
// note must never sound. The 64 rows still take their 128 ticks; the 129th starts the second pass.
TEST(HscPlayer, MissingPatternsPlayAsEmptyRows) {
  SongBuilder builder(1);
  builder.Order({3, 0xFF}).Cell(0, 0, 0, 49, 0);
  Session s(builder);
  for (int tick = 0; tick < 2 * 64 + 1; ++tick) {
    EXPECT_THAT(s.Tick(), IsEmpty());
  }
  EXPECT_TRUE(s.player.playedMissingPattern());
  EXPECT_EQ(s.player.info().pattern, 3);
  EXPECT_EQ(s.player.loops(), 1);
}

TEST(HscPlayer, PlayerInfoFollowsNotesMetersAndPositions) {
  struct Case {
    std::uint8_t modulatorLevel, carrierLevel, connection, effect;
    int firstMeter;  // after the starting tick
  };
  // The meter starts from (128 - modulator level - carrier level) / 8 using only the low six bits,
  // so 0x48 counts as 8. In the fourth case 0xA0 sets the carrier to 0 first: (128 - 63 - 0) / 8 =
  // 8. In the last, 0xC4 sets both levels to 16: 96 / 8 = 12.
  const Case cases[] = {
      {0x10, 0x48, 0, 0x00, 13},  // (128 - 16 - 8) / 8 = 13, plus 1, minus 1
      {0x00, 0x00, 0, 0x00, 15},  // capped at 16 before the first step
      {0x3F, 0x3F, 0, 0x00, 0},
      {0x3F, 0x20, 0, 0xA0, 8},  // the level effect of the note's own cell counts
      {0x3F, 0x3F, 1, 0xC4, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstMeter);
    SongBuilder builder(2);
    builder.Order({1, 0, 0xFF})
        .Instrument(2, {.carrierLevel = c.carrierLevel,
                        .modulatorLevel = c.modulatorLevel,
                        .feedbackConnection = c.connection})
        .Cell(1, 0, 2, 37, c.effect);
    Session s(builder);
    const PlayerInfo& info = s.player.info();
    EXPECT_EQ(info.pattern, 1);
    EXPECT_EQ(info.row, 0);
    EXPECT_THAT(info.note, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(info.meter, testing::Each(255));
    s.Tick();
    EXPECT_THAT(info.started, ElementsAre(0, 0, 255, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(info.note[2], 37);
    std::vector<int> meters = {info.meter[2]};
    // With the starting tick this makes 18 samples, enough for the highest first meter, 15, to
    // count down to 0 at index 15 and go idle at 16.
    for (int tick = 0; tick < 17; ++tick) {
      s.Tick();
      EXPECT_EQ(info.started[2], 0);
      meters.push_back(info.meter[2]);
    }
    for (int step = 0; step <= c.firstMeter; ++step) {
      EXPECT_EQ(meters[step], c.firstMeter - step);
    }
    // 0 is still a live reading; the idle value 255 comes one tick later.
    EXPECT_EQ(meters[c.firstMeter + 1], 255);
    EXPECT_EQ(meters.back(), 255);
    // Rows play on ticks 1, 3, ... 17, so the eighteenth tick still shows row 8. The empty cells
    // since row 0 leave the channel's last note in place.
    EXPECT_EQ(info.row, 8);
    EXPECT_EQ(info.note[2], 37);
    EXPECT_EQ(info.meter[0], 255);
  }
}

TEST(HscPlayer, FadeLowersWhatIsHeardThenSilencesTheChip) {
  SongBuilder builder(1);
  builder.Order({0, 0xFF})
      .Instrument(0, {.carrierLevel = 0x48, .modulatorLevel = 0x10, .feedbackConnection = 1})
      .Instrument(1, {.carrierLevel = 0x3E, .modulatorLevel = 0x05})
      .Cell(0, 40, 0, 49, 0);
  Session s(builder);
  s.Tick();
  s.player.StartFade();
  // This is the song's second tick, which plays no row, so every write in the log comes from the
  // fade.
  const Log first = s.Tick();
  // Offset 1 on the first fading tick; KSL bits kept; an FM modulator is left alone.
  EXPECT_THAT(first, testing::IsSupersetOf({"43=C9", "40=11", "44=3F"}));
  EXPECT_THAT(first, testing::Not(testing::Contains(testing::StartsWith("41="))));
  EXPECT_EQ(first.size(), 9u + 1);  // nine carriers and one additive modulator
  Log last;
  for (int tick = 2; tick < HscPlayer::kFadeTicks; ++tick) {
    last = s.Tick();
    EXPECT_FALSE(s.player.fadedOut());
  }
  last = s.Tick();
  // FF on register 43 is the faded level 0x3F with the key-scale bits 0xC0 kept. The silencing
  // writes in the same tick use a plain 3F, so finding both kinds shows the fade reached its end
  // before the chip was keyed off.
  EXPECT_THAT(last, testing::IsSupersetOf({"43=FF", "40=3F", "B0=00", "80=FF", "BD=00"}));
  EXPECT_TRUE(s.player.fadedOut());
  const int row = s.player.info().row;
  for (int tick = 0; tick < 40; ++tick) {
    EXPECT_THAT(s.Tick(), IsEmpty());  // row 40's note included
  }
  // Forty ticks at speed 2 are twenty rows. The muted player goes on reading the song and updating
  // PlayerInfo, which is why row 40's note shows up below although the chip got nothing.
  EXPECT_EQ(s.player.info().row, row + 20);
  EXPECT_EQ(s.player.info().note[0], 49);
  EXPECT_EQ(s.player.info().playing, 255);
}

TEST(HscPlayer, StopSilencesEveryChannel) {
  Session s(OneChannelSong(0, {{49, 0}}));
  s.Tick();
  s.player.Stop(s.chip);
  Log expected;
  // The whole log is compared in order: per channel the key-off, then both levels at full
  // attenuation, then both sustain/release bytes at FF for the fastest release. The modulator
  // comes before the carrier each time.
  for (int c = 0; c < 9; ++c) {
    char line[6][8];
    std::snprintf(line[0], 8, "%02X=00", 0xB0 + c);
    std::snprintf(line[1], 8, "%02X=3F", 0x40 + ModulatorOf(c));
    std::snprintf(line[2], 8, "%02X=3F", 0x40 + CarrierOf(c));
    std::snprintf(line[3], 8, "%02X=FF", 0x80 + ModulatorOf(c));
    std::snprintf(line[4], 8, "%02X=FF", 0x80 + CarrierOf(c));
    expected.insert(expected.end(), {line[0], line[1], line[2], line[3], line[4]});
  }
  expected.push_back("BD=00");
  EXPECT_EQ(s.chip.Take(), expected);
  EXPECT_EQ(s.player.info().playing, 0);
  EXPECT_THAT(s.Tick(), IsEmpty());
  EXPECT_EQ(s.player.info().row, 0);
  // A second Stop() must be harmless, since callers may stop a song that has already ended.
  s.player.Stop(s.chip);
  EXPECT_FALSE(s.player.playing());
}

TEST(HscPlayer, AnyBytesAtAnyLengthPlayWithoutReadingPastThem) {
  // The fixed seed makes the same bytes on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps, and the top byte of each value is used.
  std::uint32_t seed = 12345;
  // The sizes sit on the layout's edges: just before and at the order list (1536) and the patterns
  // (1587), one byte short of a whole pattern and exactly one (2739), a pattern with 100 bytes
  // left over, and all 50 patterns (59187). With 0 bytes every order entry reads 0, so play runs
  // through a missing pattern 0.
  for (std::size_t size : {0, 1, 1535, 1536, 1586, 1587, 2738, 2739, 2839, 59187}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes) {
      seed = seed * 1103515245 + 12345;
      b = static_cast<std::uint8_t>(seed >> 24);
    }
    FakeOpl2Sink chip;
    HscPlayer player;
    player.Start(bytes, chip);
    for (int tick = 0; tick < 3000; ++tick) {
      player.Tick(chip);
      ASSERT_LT(player.info().row, 64);
      ASSERT_LE(player.info().orderPosition, 50);
    }
    player.StartFade();
    // 100 ticks outlast the 55 of the fade, so the muted state is exercised too before Stop().
    for (int tick = 0; tick < 100; ++tick) {
      player.Tick(chip);
    }
    player.Stop(chip);
    EXPECT_EQ(player.info().playing, 0);
  }
}

}  // namespace
}  // namespace velmora
