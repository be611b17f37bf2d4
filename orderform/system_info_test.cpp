// The information screen: its disk, processor and version rows for each kind of host, every
// piece of a channel row against chosen player snapshots, and the live loop paced by the display.
#include "orderform/system_info.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "orderform/order_look.h"
#include "orderform/simulated_cpu.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/headless_machine.h"
#include "tests/fake_music_kit.h"
#include "tests/screen_text.h"

namespace velmora {
namespace {

// Text attributes hold the background in the high four bits and the foreground in the low four, so
// both are on black: 0x0F is white, 0x08 dark grey.
constexpr CellAttribute kBright = 0x0F;
constexpr CellAttribute kDark = 0x08;

class SystemInfoScreen : public testing::Test {
 protected:
  SystemInfoScreen() {
    // Black must be set before anything is drawn: kBright and kDark match only cells whose
    // background bits are 0.
    console.SetTextBackground(0);
    console.ClearScreen();
  }
  // Takes the row first, while ScreenText wants the column first; both count from 1.
  std::string Row(int row, int column = 1, int width = 80) {
    return ScreenText(console.screen(), column, row, width);
  }

  // Declared before the console, which is constructed from it: members are initialised in the
  // order they are declared.
  HeadlessMachine machine;
  Console console{machine, kOrderCursorValues};
};

TEST_F(SystemInfoScreen, ShowsDiskProcessorAndVersion) {
  // 64-bit, so that products past 2 GiB do not overflow: 8 * kib^4 is 2^43 bytes, or 2^33 KB,
  // which the screen must cap at 2147483647.
  const std::int64_t kib = 1024;
  struct Case {
    const char* name;
    SystemFacts facts;
    std::string disk;
    std::string free;
    std::string cpu;
    std::string version;
  };
  // In the processor codes the low byte picks the name (2 gives 80286, 5 gives 80586, 15 is
  // unknown) and a high byte of 1 brings the \xFB mark; 0x0200 is the V20/V30 case. The mode
  // changes to Windows95 from version 7 on.
  const Case cases[] = {
      {"DOS 6 on an 80286, remainders dropped",
       {{512 * kib * kib, 128 * kib * kib + 1023}, {6}, 0x0002},
       "disksize [524288] KB ",
       "free space [131072] KB ",
       "80586 Compatible CPU [ ]    CpuType [80286  ]",
       "dos version [6]   mode [MSDos]"},
      {"Windows 95's DOS 7, an invalid drive, CPUID family 5",
       {{-1, -1}, {7}, 0x0105},
       "disksize [0] KB ",
       "free space [0] KB ",
       "80586 Compatible CPU [\xFB]    CpuType [80586  ]",
       "dos version [7]   mode [Windows95 (MTask)]"},
      {"a disk past 2 GiB, a version above 7, CPUID family 15",
       {{8 * kib * kib * kib * kib, 3 * kib * kib * kib}, {8}, 0x010F},
       "disksize [2147483647] KB ",
       "free space [3145728] KB ",
       "80586 Compatible CPU [\xFB]    CpuType [unknown]",
       "dos version [8]   mode [Windows95 (MTask)]"},
      {"an 8088 runs over the bracket",
       {{0, 0}, {3}, 0x0000},
       "disksize [0] KB ",
       "free space [0] KB ",
       "80586 Compatible CPU [ ]    CpuType [8088/8086 ",
       "dos version [3]   mode [MSDos]"},
      {"a V20",
       {{2048, 1024}, {5}, 0x0200},
       "disksize [2] KB ",
       "free space [1] KB ",
       "80586 Compatible CPU [ ]    CpuType [V20/V30]",
       "dos version [5]   mode [MSDos]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the tail of a longer row from the case before could stand behind a shorter one
    // and fail the blank checks.
    console.ClearScreen();
    DrawSystemFacts(console, c.facts);
    EXPECT_EQ(Row(3, 1, static_cast<int>(c.disk.size()) + 1), c.disk + " ");
    EXPECT_EQ(Row(4, 1, static_cast<int>(c.free.size())), c.free);
    EXPECT_EQ(Row(6, 1, static_cast<int>(c.cpu.size())), c.cpu);
    // The song and size part is 32 columns wide; the rest of the row after the version text must
    // be blank up to column 80.
    EXPECT_EQ(Row(8, 1, 80), "song [TRELLUNE]   size [7347]   " + c.version +
                                 std::string(80 - 32 - c.version.size(), ' '));
    EXPECT_EQ(AttributeText(console.screen(), 1, 6, 45), SameAttribute(kBright, 45));
  }
  // The largest input still makes about 2^53 KB, so the result must be capped rather than cut to
  // 32 bits.
  EXPECT_EQ(KilobytesShown(std::numeric_limits<std::int64_t>::max()),
            std::numeric_limits<std::int32_t>::max());
}

// A snapshot where one channel, counted from 0, has the given values and the others have note 0
// and 255 for instrument and meter, which the screen leaves out. The position fields differ from
// each other so that a mix-up shows: row 20 prints orderPosition after "pattern", pattern after
// "track" and row after "posistion".
PlayerInfo OneChannel(int channel, int note, int instrument, int meter, int started) {
  PlayerInfo info;
  info.note.fill(0);
  info.instrument.fill(255);
  info.meter.fill(255);
  info.note[channel] = static_cast<std::uint8_t>(note);
  info.instrument[channel] = static_cast<std::uint8_t>(instrument);
  info.meter[channel] = static_cast<std::uint8_t>(meter);
  info.started[channel] = static_cast<std::uint8_t>(started);
  info.orderPosition = 3;
  info.pattern = 7;
  info.row = 63;
  return info;
}

// One meter step is two \xFE cells, so the full 16 steps take 32 columns.
std::string Pairs(int count) { return std::string(2 * count, '\xFE'); }

TEST_F(SystemInfoScreen, DrawsEachChannelsPiecesAndLeavesOutThe255s) {
  struct Case {
    const char* name;
    PlayerInfo info;
    int row;
    std::string text;     // from column 2
    std::string colours;  // the attributes of the same cells
  };
  // Joins runs of equal attributes with single blanks, to be compared with AttributeText over the
  // same cells. The counts must add up to the length of the case's text: the first case has 9 + 4
  // = 13.
  auto colours = [](std::initializer_list<std::pair<CellAttribute, int>> runs) {
    std::string text;
    for (const auto& [attribute, count] : runs) {
      text += (text.empty() ? "" : " ") + SameAttribute(attribute, count);
    }
    return text;
  };
  // A channel's row is 10 plus its number, so channel 4 is on row 14. Meter 12 lights 12 pairs, 24
  // bright cells, and leaves 4 pairs, 8 dark cells, before the number in three columns. The marker
  // is bright only where started is 255.
  const Case cases[] = {
      {"no note yet: dark marker, note 0, no instrument, no meter", OneChannel(0, 0, 255, 255, 0),
       10, "\xFE  note:  0  ", colours({{kDark, 9}, {kBright, 4}})},
      {"a note started this tick, meter 12", OneChannel(4, 42, 5, 12, 255), 14,
       "\xFE  instrument #:  5  note: 42  " + Pairs(12) + Pairs(4) + " 12",
       colours({{kBright, 3},
                {kDark, 14},
                {kBright, 4},
                {kDark, 6},
                {kBright, 4},
                {kBright, 24},
                {kDark, 8},
                {kBright, 3}})},
      {"meter 0 and 16", OneChannel(8, 100, 127, 0, 0), 18,
       "\xFE  instrument #: 127  note: 100  " + Pairs(16) + "  0",
       colours({{kDark, 3},
                {kDark, 14},
                {kBright, 5},
                {kDark, 6},
                {kBright, 5},
                {kDark, 32},
                {kBright, 3}})},
      {"meter 16 fills all pairs", OneChannel(1, 9, 10, 16, 0), 11,
       "\xFE  instrument #: 10  note:  9  " + Pairs(16) + " 16",
       colours({{kDark, 3},
                {kDark, 14},
                {kBright, 4},
                {kDark, 6},
                {kBright, 4},
                {kBright, 32},
                {kBright, 3}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.ClearScreen();
    DrawPlayerInfo(console, c.info);
    const int width = static_cast<int>(c.text.size());
    // Reads one column more than the text, so a stray character right after it fails the case.
    EXPECT_EQ(Row(c.row, 2, width + 1), c.text + " ");
    EXPECT_EQ(AttributeText(console.screen(), 2, c.row, width), c.colours);
    EXPECT_EQ(Row(20, 1, 42), "pattern [3]   track [7]   posistion [63]  ");
  }
  // Shown with values below 100, the meter lies over the frames: columns 33 to 67.
  DrawPlayerInfo(console, OneChannel(2, 60, 20, 3, 0));
  // The 31 cells before the meter start at column 2, which puts it at 33; 32 meter cells and 3 for
  // the number make 35. A three-digit instrument or note would each push it one column right.
  EXPECT_EQ(Row(12, 33, 35), Pairs(16) + "  3");
}

TEST_F(SystemInfoScreen, RedrawsOncePerFrameUntilAKeyAndLeavesItsScanCodePending) {
  HeadlessHost host;
  FakeMusicKit music(machine);
  // Each snapshot carries its own index as its row, so the position line tells which read was
  // drawn last. Forty are more than the 21 reads expected below.
  for (std::uint8_t row = 0; row < 40; ++row) {
    PlayerInfo info;
    info.row = row;
    music.infos.push_back(info);
  }
  // In a CPUID signature bits 8 to 11 are the family, so 0x0600 is family 6, shown as 80686 with
  // the \xFB mark.
  SimulatedCpu cpu(Generation::kCpuid, 0x0600);
  machine.captureFrames = true;
  // Scheduled before the call, which returns only after a key. An extended key is a zero byte
  // followed by its scan code; the screen reads the zero, and the scan code must still be waiting
  // at the end of the test.
  machine.KeysAt(1200, {Extended(scan::kLeft)});
  // Saved before the visit fades to black; the palette at the end is compared with this one.
  console.SavePalette();
  ShowSystemInfo(console, host, music, cpu);

  // The fade to black takes frames 1 to 64 (until 914 ms); the passes wait for frames 65 to 85,
  // the one whose wait the key ends at 1200 ms.
  EXPECT_EQ(music.infoReads, 21);
  const CapturedFrame* lastLive = nullptr;
  // Frames go on being captured after the key, when the menu comes back, so the last one that
  // still has "disksize" on row 3 is sought.
  for (const CapturedFrame& frame : machine.frames) {
    if (ScreenText(frame.screen, 1, 3, 8) == "disksize") {
      lastLive = &frame;
    }
  }
  ASSERT_NE(lastLive, nullptr);
  EXPECT_EQ(lastLive->dac, StandardDac());  // shown at once, not faded in
  // Reads count from 0 in the snapshots' rows, so after 21 reads the last one drawn is row 20.
  const std::string position =
      "pattern [0]   track [0]   posistion [" + std::to_string(music.infoReads - 1) + "] ";
  EXPECT_EQ(ScreenText(lastLive->screen, 1, 20, static_cast<int>(position.size())), position);
  EXPECT_TRUE(lastLive->cursor.Hidden());
  // "80586 Compatible CPU [" fills 22 columns, so the mark is in column 23.
  EXPECT_EQ(ScreenText(lastLive->screen, 23, 6, 22), "\xFB]    CpuType [80686  ");
  EXPECT_EQ(ScreenText(lastLive->screen, 45, 8, 18), "[6]   mode [MSDos]");

  // A piece of the menu picture, which must be back on screen once the visit returns.
  EXPECT_EQ(ScreenText(console.screen(), 48, 22, 32), "     //       //         //     ");
  EXPECT_EQ(console.dac(), console.savedPalette());
  EXPECT_EQ(console.GetKeyCode(), scan::kLeft);
}

}  // namespace
}  // namespace velmora
