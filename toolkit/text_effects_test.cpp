// The coloured writer.
#include "toolkit/text_effects.h"

#include <gtest/gtest.h>

#include "tests/console_rig.h"
#include "tests/screen_text.h"
#include "toolkit/test_looks.h"

namespace velmora {
namespace {

// The four letters start at column 47, so the cursor ends at 51; foreground 12 on background 0
// packs into attribute 0x0C, which stays current for later writes.
TEST(TextEffects, WriteAtLeavesItsColoursAndTheCursorAfterTheText) {
  ConsoleRig rig(kShadedCursorValues);
  WriteAt(rig.console, 47, 22, 12, 0, "ansi");
  EXPECT_EQ(ScreenText(rig.screen(), 47, 22, 4), "ansi");
  EXPECT_EQ(rig.screen().attribute, 0x0C);
  EXPECT_EQ(rig.screen().cursorColumn, 51);
  EXPECT_EQ(rig.screen().cursorRow, 22);
}

}  // namespace
}  // namespace velmora
