// orderform's typing effect frame by frame on the virtual clock, and its form-area clear.
#include "orderform/order_look.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/console_rig.h"
#include "tests/screen_text.h"

namespace velmora {
namespace {

// Each test draws on its own ConsoleRig, then checks the virtual clock, the recorded frames or the
// final screen.
TEST(OrderLook, TypeOutRisingShowsDarkGreyFor160Ms) {
  ConsoleRig rig(kOrderCursorValues);
  TypeOutRising(rig.console, 30, 18, "abc");
  // Three letters at 160 ms each, counted in microseconds.
  EXPECT_EQ(rig.machine.Now(), 480'000);
  ASSERT_EQ(rig.machine.frames.size(), 3u);
  // Taken during the second letter's pause: a has settled to 07, b is still 08, c is not yet
  // typed.
  EXPECT_EQ(AttributeText(rig.machine.frames[1].screen, 30, 18, 3), "07 08 07");
  EXPECT_EQ(ScreenText(rig.screen(), 30, 18, 3), "abc");
  EXPECT_EQ(AttributeText(rig.screen(), 30, 18, 3), "07 07 07");
  EXPECT_EQ(rig.screen().attribute, 0x07);
}

TEST(OrderLook, AnEmptyTextReturnsAtOnceWithoutMovingTheCursor) {
  ConsoleRig rig(kOrderCursorValues);
  // Differs from the 1,1 passed below, so a stray move would show.
  rig.console.MoveCursor(7, 9);
  TypeOutRising(rig.console, 1, 1, "");
  EXPECT_EQ(rig.machine.Now(), 0);
  EXPECT_EQ(rig.screen().cursorColumn, 7);
  EXPECT_EQ(rig.screen().cursorRow, 9);
}

TEST(OrderLook, ClearFormAreaClearsRows16To23Only) {
  ConsoleRig rig(kOrderCursorValues);
  for (int row = 1; row <= 25; ++row) {
    rig.console.MoveCursor(1, row);
    // An 80th character on row 25 would scroll the screen and shift the rows checked below.
    rig.console.WriteText(std::string(row == 25 ? 79 : 80, 'x'));
  }
  // Background 2 over text colour 7 gives 0x27, which marks the cells the clear touched.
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
