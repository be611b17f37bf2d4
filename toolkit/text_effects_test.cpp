// The typing effects frame by frame on the virtual clock, the group-name step, the coloured
// writer and the form-area clear.
#include "toolkit/text_effects.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_machine.h"
#include "tests/screen_text.h"

namespace velmora {
namespace {

struct Rig {
  Rig() : console(machine, kJoinCursorValues) {
    machine.captureFrames = true;
    console.SetTextColor(7);
    console.SetTextBackground(0);
    console.ClearScreen();
  }
  const Screen& screen() const { return console.screen(); }
  HeadlessMachine machine;
  Console console;
};

TEST(TextEffects, TypeOutFadingLightsEachLetterWhiteThenGreyThenDarkGrey) {
  Rig rig;
  rig.console.SetTextBackground(7);  // the current background is kept
  TypeOutFading(rig.console, "ab", 10, 5, 100);
  EXPECT_EQ(rig.machine.Now(), 400'000);
  // A frame at the start of each wait: a white, a grey, b white (a dark grey), b grey.
  const char* const expected[] = {"7F 07", "77 07", "78 7F", "78 77"};
  ASSERT_EQ(rig.machine.frames.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(AttributeText(rig.machine.frames[i].screen, 10, 5, 2), expected[i]) << i;
    EXPECT_EQ(rig.machine.frames[i].time, static_cast<Micros>(i) * 100'000);
  }
  EXPECT_EQ(ScreenText(rig.screen(), 10, 5, 2), "ab");
  EXPECT_EQ(AttributeText(rig.screen(), 10, 5, 2), "78 78");
  EXPECT_EQ(rig.screen().attribute, 0x78);
}

TEST(TextEffects, TypeOutFadingWithoutDelayShowsOnlyTheFinalColour) {
  Rig rig;
  TypeOutFading(rig.console, "abc", 1, 1, 0);
  EXPECT_EQ(rig.machine.Now(), 0);
  EXPECT_TRUE(rig.machine.frames.empty());
  EXPECT_EQ(AttributeText(rig.screen(), 1, 1, 3), "08 08 08");
}

TEST(TextEffects, TypeOutRisingShowsDarkGreyFor160Ms) {
  Rig rig;
  TypeOutRising(rig.console, 30, 18, "abc");
  EXPECT_EQ(rig.machine.Now(), 480'000);
  ASSERT_EQ(rig.machine.frames.size(), 3u);
  EXPECT_EQ(AttributeText(rig.machine.frames[1].screen, 30, 18, 3), "07 08 07");
  EXPECT_EQ(ScreenText(rig.screen(), 30, 18, 3), "abc");
  EXPECT_EQ(AttributeText(rig.screen(), 30, 18, 3), "07 07 07");
  EXPECT_EQ(rig.screen().attribute, 0x07);
}

TEST(TextEffects, EmptyTextsReturnAtOnceWithoutMovingTheCursor) {
  Rig rig;
  rig.console.MoveCursor(7, 9);
  TypeOutFading(rig.console, "", 1, 1, 200);
  TypeOutRising(rig.console, 1, 1, "");
  EXPECT_EQ(rig.machine.Now(), 0);
  EXPECT_EQ(rig.screen().cursorColumn, 7);
  EXPECT_EQ(rig.screen().cursorRow, 9);
}

TEST(TextEffects, GroupNameStepWritesTheNameAndWaits) {
  Rig rig;
  rig.console.SetTextBackground(1);
  GroupNameStep(rig.console, 11);
  EXPECT_EQ(rig.machine.Now(), 220'000);
  EXPECT_EQ(ScreenText(rig.screen(), 15, 19, 17), " v e l m o r a ! ");
  EXPECT_EQ(AttributeText(rig.screen(), 16, 19, 15), SameAttribute(0x1B, 15));
}

TEST(TextEffects, WriteAtLeavesItsColoursAndTheCursorAfterTheText) {
  Rig rig;
  WriteAt(rig.console, 47, 22, 12, 0, "ansi");
  EXPECT_EQ(ScreenText(rig.screen(), 47, 22, 4), "ansi");
  EXPECT_EQ(rig.screen().attribute, 0x0C);
  EXPECT_EQ(rig.screen().cursorColumn, 51);
  EXPECT_EQ(rig.screen().cursorRow, 22);
}

TEST(TextEffects, ClearFormAreaClearsRows16To23Only) {
  Rig rig;
  for (int row = 1; row <= 25; ++row) {
    rig.console.MoveCursor(1, row);
    rig.console.WriteText(std::string(row == 25 ? 79 : 80, 'x'));
  }
  rig.console.SetTextBackground(2);
  ClearFormArea(rig.console);
  for (int row = 1; row <= 25; ++row) {
    const bool cleared = row >= 16 && row <= 23;
    const int width = row == 25 ? 79 : 80;
    EXPECT_EQ(ScreenText(rig.screen(), 1, row, width), std::string(width, cleared ? ' ' : 'x'))
        << row;
    EXPECT_EQ(rig.screen().At(80, row).attribute, cleared ? 0x27 : 0x07) << row;
  }
  EXPECT_EQ(rig.screen().cursorColumn, 1);
  EXPECT_EQ(rig.screen().cursorRow, 23);
}

}  // namespace
}  // namespace velmora
