// The DAC, the standard palette, the fades step by step and the cursor shapes.
#include "toolkit/palette.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/headless/headless_machine.h"
#include "toolkit/console.h"
#include "toolkit/test_looks.h"

namespace velmora {
namespace {

// Runs a Console on the headless machine, whose virtual clock lets the tests measure exactly how
// long a fade or black-out takes. Colours go in through the standard palette or WriteDacEntry, and
// come back through the console's DAC or the frames the machine captures. SavePalette has to run
// before the palette is blacked out, because FadeToPalette climbs towards the saved copy. The
// constant is 64 frames in microseconds: 64 times 10^9 divided by the frame rate in millihertz,
// rounded down, so the timing checks allow a small tolerance.
constexpr Micros kSixtyFourFrames = 64'000'000'000 / Console::kFrameMillihertz;

TEST(Palette, StandardColoursThroughTheirDacEntries) {
  // Colour 6 shows why the mapping matters: it goes through entry 20, binary 010100, where bit 2
  // gives red 42 and bit 4 gives green 21, hence (42, 21, 0).
  const DacEntry expected[16] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
  };
  const Dac dac = StandardDac();
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(ColourOf(dac, colour), expected[colour]) << colour;
  }
}

TEST(Palette, EightBitLevelsAreTheNearestStepsToTheDacsOutput) {
  for (int level = 0; level < 64; ++level) {
    SCOPED_TRACE(level);
    const double exact = 255.0 * level / 63;
    // Half a step is the most that rounding to nearest can miss by. Level 11 is 44.52 exactly and
    // comes out as 45; repeating its top bits would give 44 and fail here.
    EXPECT_LE(std::abs(EightBitLevel(level) - exact), 0.5);
    EXPECT_EQ(EightBitLevel(level | 0xC0), EightBitLevel(level));  // bits 6-7 are not the DAC's
  }
  EXPECT_EQ(EightBitLevel(63), 255);
}

TEST(Palette, DacEntriesReadBackAsWritten) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  console.WriteDacEntry(200, 1, 2, 63);
  std::uint8_t r = 0, g = 0, b = 0;
  console.ReadDacEntry(200, r, g, b);
  // The inner parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((DacEntry{r, g, b}), (DacEntry{1, 2, 63}));
  console.SavePalette();
  EXPECT_EQ(console.savedPalette()[200], (DacEntry{1, 2, 63}));
  EXPECT_EQ(machine.Now(), 0);  // saving waits for no retrace
}

TEST(Palette, FadeToBlackOnABlackPaletteStillTakes64Frames) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  console.BlackOutPalette();
  // Read after the black-out, which itself waits for a retrace; capture is also switched on only
  // now, so that wait counts in neither the time nor the frames.
  const Micros start = machine.Now();
  machine.captureFrames = true;
  console.FadeToBlack();
  EXPECT_EQ(machine.frames.size(), 64u);
  EXPECT_NEAR(static_cast<double>(machine.Now() - start), kSixtyFourFrames, 20);
  EXPECT_EQ(console.dac(), Dac{});
}

TEST(Palette, BlackOutWaitsOneRetraceAndBlacksEveryEntry) {
  HeadlessMachine machine;
  Console console(machine, kBracketedCursorValues);
  // Entry 0 is black in the standard palette, so it gets a visible colour first; otherwise a
  // black-out that skipped it would still pass.
  console.WriteDacEntry(0, 9, 9, 9);
  console.SavePalette();
  console.BlackOutPalette();
  EXPECT_EQ(machine.Now(), Console::FrameStart(1));
  EXPECT_EQ(console.dac(), Dac{});
  console.FadeToPalette();
  // 64 steps of one level are enough for any component, since the largest saved value is 63.
  EXPECT_EQ(console.dac(), console.savedPalette());
}

TEST(Palette, FadeToPaletteRaisesEachComponentOneStepAFrame) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  console.SavePalette();  // colour 6 is (42, 21, 0) in entry 20
  console.BlackOutPalette();
  machine.captureFrames = true;
  console.FadeToPalette();
  // Frame k is presented at the retrace that starts step k + 1, so it shows k steps done.
  ASSERT_EQ(machine.frames.size(), 64u);
  struct Step {
    int steps;
    DacEntry brown;
  };
  // Green stops at its saved 21 after step 21 while red goes on alone to 42, so the rows sit on
  // both sides of the two stopping points.
  const Step steps[] = {
      {0, {0, 0, 0}},    {1, {1, 1, 0}},    {21, {21, 21, 0}},
      {22, {22, 21, 0}}, {41, {41, 21, 0}}, {42, {42, 21, 0}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(machine.frames[s.steps].dac[20], s.brown) << s.steps;
  }
  EXPECT_EQ(console.dac()[20], (DacEntry{42, 21, 0}));
  EXPECT_EQ(console.dac(), StandardDac());
}

TEST(Palette, FadeToPaletteNeverDarkens) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  console.SavePalette();
  console.WriteDacEntry(1, 63, 0, 50);  // saved (0, 0, 42): red too bright, blue too bright
  console.WriteDacEntry(2, 0, 10, 0);   // saved (0, 42, 0)
  console.FadeToPalette();
  EXPECT_EQ(console.dac()[1], (DacEntry{63, 0, 50}));
  EXPECT_EQ(console.dac()[2], (DacEntry{0, 42, 0}));
}

TEST(Palette, FadeToBlackCarriesOnFromAPartialFade) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  console.WriteDacEntry(0, 5, 6, 7);
  // 63 needs 63 of the 64 steps, while 1 reaches 0 at the first step and must stay there rather
  // than wrap round to 255.
  console.WriteDacEntry(255, 63, 1, 0);
  console.FadeToBlack();
  EXPECT_EQ(console.dac()[0], (DacEntry{5, 6, 7}));  // colour 0's entry is left alone
  for (int i = 1; i < 256; ++i) {
    EXPECT_EQ(console.dac()[i], DacEntry{}) << i;
  }
  EXPECT_NEAR(static_cast<double>(machine.Now()), kSixtyFourFrames, 20);
}

TEST(Palette, SetTextModeShowsTheStandardColoursAtOnce) {
  HeadlessMachine machine;
  Console console(machine, kBracketedCursorValues);
  console.SetTextColor(12);
  console.WriteText("left over");
  console.HideCursor();
  console.FadeToBlack();
  // Taken after the fade, so the comparison below shows that the mode switch itself waits for no
  // retrace.
  const Micros faded = machine.Now();
  console.SetTextMode();
  EXPECT_EQ(machine.Now(), faded);
  EXPECT_EQ(console.dac(), StandardDac());
  // The blank is light grey although the text colour was set to 12: the clear uses a fixed
  // attribute, not the program's current one.
  EXPECT_EQ(console.screen().cells[0], (ScreenCell{' ', 0x07}));
  EXPECT_EQ(console.screen().cursorColumn, 1);
  EXPECT_EQ(console.cursorShape(), kStandardCursor);
}

TEST(Palette, EachProgramsCursorShapes) {
  struct Case {
    CursorValues values;
    CursorShape hidden;
    CursorShape visible;
  };
  const Case cases[] = {
      {kShadedCursorValues, {0x20, 0x00}, {0x06, 0x07}},
      {kBracketedCursorValues, {0xFF, 0xFF}, {0x07, 0x08}},
  };
  for (const Case& c : cases) {
    HeadlessMachine machine;
    Console console(machine, c.values);
    console.HideCursor();
    EXPECT_EQ(console.cursorShape(), c.hidden);
    // Both hidden shapes, 0x20 and 0xFF, have bit 5 of the start line set, which is the bit
    // Hidden() tests.
    EXPECT_TRUE(console.cursorShape().Hidden());
    console.RestoreCursor();
    EXPECT_EQ(console.cursorShape(), c.visible);
    EXPECT_FALSE(console.cursorShape().Hidden());
  }
}

}  // namespace
}  // namespace velmora
