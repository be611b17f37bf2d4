// joinform's typing effect frame by frame on the virtual clock, and its group-name step.
#include "joinform/join_look.h"

#include <gtest/gtest.h>

#include "tests/console_rig.h"
#include "tests/screen_text.h"

namespace velmora {
namespace {

TEST(JoinLook, TypeOutFadingLightsEachLetterWhiteThenGreyThenDarkGrey) {
  ConsoleRig rig(kJoinCursorValues);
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

TEST(JoinLook, TypeOutFadingWithoutDelayShowsOnlyTheFinalColour) {
  ConsoleRig rig(kJoinCursorValues);
  TypeOutFading(rig.console, "abc", 1, 1, 0);
  EXPECT_EQ(rig.machine.Now(), 0);
  EXPECT_TRUE(rig.machine.frames.empty());
  EXPECT_EQ(AttributeText(rig.screen(), 1, 1, 3), "08 08 08");
}

TEST(JoinLook, AnEmptyTextReturnsAtOnceWithoutMovingTheCursor) {
  ConsoleRig rig(kJoinCursorValues);
  rig.console.MoveCursor(7, 9);
  TypeOutFading(rig.console, "", 1, 1, 200);
  EXPECT_EQ(rig.machine.Now(), 0);
  EXPECT_EQ(rig.screen().cursorColumn, 7);
  EXPECT_EQ(rig.screen().cursorRow, 9);
}

TEST(JoinLook, GroupNameStepWritesTheNameAndWaits) {
  ConsoleRig rig(kJoinCursorValues);
  rig.console.SetTextBackground(1);
  GroupNameStep(rig.console, 11);
  EXPECT_EQ(rig.machine.Now(), 220'000);
  EXPECT_EQ(ScreenText(rig.screen(), 15, 19, 17), " v e l m o r a ! ");
  EXPECT_EQ(AttributeText(rig.screen(), 16, 19, 15), SameAttribute(0x1B, 15));
}

}  // namespace
}  // namespace velmora
