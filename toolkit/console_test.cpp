#include "toolkit/console.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_machine.h"
#include "toolkit/program_exit.h"

namespace velmora {
namespace {

TEST(Console, WritesWrapAndScrollAtTheBottomRightCell) {
  HeadlessMachine machine;
  Console console(machine, kJoinCursorValues);
  console.SetTextBackground(0);
  console.SetTextColor(7);
  console.ClearScreen();
  console.MoveCursor(1, 1);
  console.WriteChar('x');
  console.MoveCursor(1, 25);
  console.WriteText(std::string(79, 'a'));
  EXPECT_EQ(console.screen().cursorColumn, 80);
  EXPECT_EQ(console.CursorRow(), 25);
  EXPECT_EQ(console.screen().At(1, 1).character, 'x');
  console.WriteChar('b');
  EXPECT_EQ(console.screen().At(1, 1).character, ' ');  // scrolled away
  EXPECT_EQ(console.screen().At(80, 24).character, 'b');
  EXPECT_EQ(console.CursorRow(), 25);
  EXPECT_EQ(console.screen().cursorColumn, 1);
}

TEST(Console, ExtendedKeyLeavesItsScanCodePending) {
  HeadlessMachine machine;
  Console console(machine, kOrderCursorValues);
  machine.KeysAt(0, {Extended(scan::kF1), Typed('a')});
  EXPECT_EQ(console.GetKeyCode(), 0);
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.GetKeyCode(), 59);
  EXPECT_EQ(console.GetKeyCode(), 'a');
  EXPECT_FALSE(console.KeyWaiting());
}

TEST(Console, DelayMovesTheVirtualClockExactlyAndKeepsKeys) {
  HeadlessMachine machine;
  Console console(machine, kJoinCursorValues);
  machine.KeysAt(10, {Typed('q')});
  console.DelayMs(50);
  EXPECT_EQ(machine.Now(), 50'000);
  EXPECT_EQ(console.GetKeyCode(), 'q');
}

TEST(Console, CtrlBreakWithTheCheckOnEndsWith255AfterTheHook) {
  HeadlessMachine machine;
  Console console(machine, kOrderCursorValues);
  bool stopped = false;
  console.SetBreakHook([&] { stopped = true; });
  machine.KeysAt(0, {Typed('a')});
  machine.BreakAt(0);
  try {
    console.GetKeyCode();
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 255);
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(console.screen().At(1, 1).character, '^');
  EXPECT_EQ(console.screen().At(2, 1).character, 'C');
  EXPECT_EQ(console.CursorRow(), 2);
}

TEST(Console, CtrlBreakWithTheCheckOffReadsAsThree) {
  HeadlessMachine machine;
  Console console(machine, kJoinCursorValues);
  console.DisableBreakKey();
  machine.BreakAt(0);
  EXPECT_EQ(console.GetKeyCode(), 3);
  EXPECT_FALSE(console.KeyWaiting());
}

TEST(Console, FadeToBlackTakes64FramesAndKeepsEntryZero) {
  HeadlessMachine machine;
  Console console(machine, kJoinCursorValues);
  console.WriteDacEntry(0, 5, 6, 7);
  console.SavePalette();
  console.FadeToBlack();
  EXPECT_EQ(console.dac()[0], (DacEntry{5, 6, 7}));
  for (int i = 1; i < 256; ++i) {
    EXPECT_EQ(console.dac()[i], DacEntry{}) << i;
  }
  EXPECT_NEAR(static_cast<double>(machine.Now()), 64e6 / 70, 1000);
  console.FadeToPalette();
  EXPECT_EQ(console.dac(), console.savedPalette());
}

}  // namespace
}  // namespace velmora
