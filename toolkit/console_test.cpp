// The console on the headless machine: the write rules, colours, keys, Ctrl-Break, the clock.
#include "toolkit/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "platform/headless/headless_machine.h"
#include "tests/screen_text.h"
#include "toolkit/program_exit.h"
#include "toolkit/test_looks.h"

namespace velmora {
namespace {

// Drives a Console over a HeadlessMachine whose clock stands still until the console pumps it,
// then reads back cells, cursor, key codes, clock and presented frames. Keys and breaks are
// scheduled with KeysAt and BreakAt before the operation that is to meet them, and reach the
// console's queue when a delay, a key read or KeyWaiting pumps the machine. Table-driven console
// tests build a new machine and console for each case, so no cursor, attribute or pending key
// carries over. The frame arithmetic is static and is checked on its own, against 128-bit
// products.
TEST(Console, WritesWrapAndScrollAtTheBottomRightCell) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  console.SetTextBackground(0);
  console.SetTextColor(7);
  console.ClearScreen();
  console.MoveCursor(1, 1);
  console.WriteChar('x');
  console.MoveCursor(1, 25);
  // Seventy-nine characters from column 1 leave the cursor on column 80 with the last cell still
  // empty, so nothing has scrolled yet; the 'b' below fills that cell, wraps and scrolls.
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

// One extended stroke takes two reads: GetKeyCode hands out 0 and keeps the scan code in
// pendingScan_, which the next read returns before it looks at the queue. That is why 59 comes
// ahead of the 'a' already typed.
TEST(Console, ExtendedKeyLeavesItsScanCodePending) {
  HeadlessMachine machine;
  Console console(machine, kBracketedCursorValues);
  machine.KeysAt(0, {Extended(scan::kF1), Typed('a')});
  EXPECT_EQ(console.GetKeyCode(), 0);
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.GetKeyCode(), 59);
  EXPECT_EQ(console.GetKeyCode(), 'a');
  EXPECT_FALSE(console.KeyWaiting());
}

// DelayMs pumps the machine into the same queue that GetKeyCode reads, so a key that arrives
// during the wait is kept for the next read. The clock counts microseconds: 50 ms ends at 50 *
// 1000 = 50'000.
TEST(Console, DelayMovesTheVirtualClockExactlyAndKeepsKeys) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  machine.KeysAt(10, {Typed('q')});
  console.DelayMs(50);
  EXPECT_EQ(machine.Now(), 50'000);
  EXPECT_EQ(console.GetKeyCode(), 'q');
}

TEST(Console, CtrlBreakWithTheCheckOnEndsWith255AfterTheHook) {
  HeadlessMachine machine;
  Console console(machine, kBracketedCursorValues);
  bool stopped = false;
  console.SetBreakHook([&] { stopped = true; });
  machine.KeysAt(0, {Typed('a')});
  machine.BreakAt(0);
  try {
    // No break is pending when the read starts, so its first check passes. The check after the
    // pump, inside the waiting loop, ends the program before the 'a' can be returned.
    console.GetKeyCode();
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 255);
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(console.screen().At(1, 1).character, '^');
  EXPECT_EQ(console.screen().At(2, 1).character, 'C');
  // EndOnBreak writes ^C, carriage return and line feed straight to the screen from (1,1), which
  // leaves the cursor on row 2. Going through Console::WriteChar would run the break check again.
  EXPECT_EQ(console.CursorRow(), 2);
}

TEST(Console, CtrlBreakWithTheCheckOffReadsAsThree) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  console.DisableBreakKey();
  machine.BreakAt(0);
  EXPECT_EQ(console.GetKeyCode(), 3);
  // GetKeyCode returns 3 for the break stroke before it reaches the line that sets pendingScan_,
  // so no scan code is left to read.
  EXPECT_FALSE(console.KeyWaiting());
}

// A position with either coordinate out of range is dropped whole, not clamped: (81,5) leaves the
// cursor at (7,9) and does not move it to (80,5). The corners (1,1) and (80,25) are still
// accepted.
TEST(Console, MoveCursorOutsideTheScreenIsIgnored) {
  struct Case {
    int column;
    int row;
    int endColumn;
    int endRow;
  };
  const Case cases[] = {
      {0, 5, 7, 9},  {81, 5, 7, 9}, {5, 0, 7, 9},     {5, 26, 7, 9},
      {-1, 5, 7, 9}, {1, 1, 1, 1},  {80, 25, 80, 25},
  };
  for (const Case& c : cases) {
    HeadlessMachine machine;
    Console console(machine, kShadedCursorValues);
    console.MoveCursor(7, 9);
    console.MoveCursor(c.column, c.row);
    EXPECT_EQ(console.screen().cursorColumn, c.endColumn) << c.column << "," << c.row;
    EXPECT_EQ(console.CursorRow(), c.endRow) << c.column << "," << c.row;
  }
}

// The attribute holds the text colour in bits 0-3, the background in bits 4-6 and blink in bit 7.
// For 0x9F then background 12: the text gives 0x8F, 12 keeps its low three bits as 4, and the
// result is 0x80 + 0x40 + 0x0F = 0xCF.
TEST(Console, ColourSettersAndTheBlinkBit) {
  struct Case {
    const char* name;
    std::function<void(Console&)> steps;
    CellAttribute attribute;  // from the start attribute 07
  };
  const Case cases[] = {
      {"grey background, dark grey text",
       [](Console& c) {
         c.SetTextBackground(7);
         c.SetTextColor(8);
       },
       0x78},
      {"16 and more set blink with the low nibble", [](Console& c) { c.SetTextColor(0x1C); }, 0x8C},
      {"background keeps blink",
       [](Console& c) {
         c.SetTextColor(0x9F);
         c.SetTextBackground(12);
       },
       0xCF},
      {"0 to 15 clear blink",
       [](Console& c) {
         c.SetTextColor(0x9F);
         c.SetTextColor(3);
       },
       0x03},
      {"background takes the low three bits", [](Console& c) { c.SetTextBackground(0xFD); }, 0x57},
  };
  for (const Case& c : cases) {
    HeadlessMachine machine;
    Console console(machine, kShadedCursorValues);
    c.steps(console);
    EXPECT_EQ(console.screen().attribute, c.attribute) << c.name;
  }
}

TEST(Console, ClearScreenUsesTheCurrentAttributeAndHomesTheCursor) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  console.MoveCursor(40, 12);
  console.WriteText("gone");
  console.SetTextBackground(7);
  // The text colour is still 7 from the start attribute, so background 7 makes every cleared cell
  // 0x77.
  console.ClearScreen();
  for (const ScreenCell& cell : console.screen().cells) {
    ASSERT_EQ(cell, (ScreenCell{' ', 0x77}));
  }
  EXPECT_EQ(console.screen().cursorColumn, 1);
  EXPECT_EQ(console.CursorRow(), 1);
  console.MoveCursor(78, 3);
  console.SetTextBackground(1);
  console.ClearToEndOfLine();
  // Column 77 keeps 77 because the clearing starts at the cursor, column 78, and runs through
  // column 80 with the new attribute 17. Unlike ClearScreen, it leaves the cursor where it was.
  EXPECT_EQ(AttributeText(console.screen(), 77, 3, 4), "77 17 17 17");
  EXPECT_EQ(console.screen().cursorColumn, 78);
}

TEST(Console, WriteCharRules) {
  struct Case {
    const char* name;
    int column;
    int row;
    std::uint8_t character;
    int endColumn;
    int endRow;
    bool written;  // the cell at (column, row) now holds the character
    int beeps;
  };
  const Case cases[] = {
      {"bell", 10, 5, 7, 10, 5, false, 1},
      {"backspace", 10, 5, 8, 9, 5, false, 0},
      {"backspace stops at column 1", 1, 5, 8, 1, 5, false, 0},
      {"line feed keeps the column", 10, 5, 10, 10, 6, false, 0},
      {"carriage return", 10, 5, 13, 1, 5, false, 0},
      {"character 0 is a glyph", 10, 5, 0, 11, 5, true, 0},
      {"tab is a glyph", 10, 5, 9, 11, 5, true, 0},
      {"control 27 is a glyph", 10, 5, 27, 11, 5, true, 0},
      {"column 80 wraps without scrolling", 80, 24, 'x', 1, 25, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessMachine machine;
    Console console(machine, kShadedCursorValues);
    console.MoveCursor(1, 1);
    console.WriteChar('t');  // the top-left cell shows any scroll
    console.MoveCursor(c.column, c.row);
    console.WriteChar(c.character);
    EXPECT_EQ(console.screen().cursorColumn, c.endColumn);
    EXPECT_EQ(console.CursorRow(), c.endRow);
    // Compares in both directions: a control character that acts must not appear in the cell, and
    // one that is a glyph must.
    EXPECT_EQ(console.screen().At(c.column, c.row).character == c.character, c.written);
    EXPECT_EQ(console.screen().At(1, 1).character, 't');
    EXPECT_EQ(machine.beeps, c.beeps);
  }
}

// The scroll moves row 2 up to row 1 and fills the new bottom row with the current attribute,
// background 4 and text 7, hence 47. A line feed moves only the row, so the column stays 5.
TEST(Console, LineFeedOnTheLastRowScrollsInTheCurrentAttribute) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  console.MoveCursor(1, 2);
  console.WriteText("second");
  console.MoveCursor(5, 25);
  console.SetTextBackground(4);
  console.WriteChar(10);
  EXPECT_EQ(ScreenText(console.screen(), 1, 1, 6), "second");
  EXPECT_EQ(AttributeText(console.screen(), 1, 25, 2), "47 47");
  EXPECT_EQ(console.screen().cursorColumn, 5);
  EXPECT_EQ(console.CursorRow(), 25);
}

TEST(Console, WriteNumberInDecimal) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {0, "0"}, {7, "7"}, {-42, "-42"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (const auto& [value, text] : cases) {
    HeadlessMachine machine;
    Console console(machine, kShadedCursorValues);
    console.WriteNumber(value);
    // Reads one cell more than the number has characters, so a stray character after the last
    // digit would show.
    EXPECT_EQ(ScreenText(console.screen(), 1, 1, static_cast<int>(text.size()) + 1), text + " ");
    EXPECT_EQ(console.screen().cursorColumn, static_cast<int>(text.size()) + 1);
  }
}

// A break that arrives during a delay only becomes pending, since DelayMs does not check for it.
// The next checked operation ends the program before doing its own work, so neither its text nor a
// typed key gets through.
TEST(Console, CtrlBreakIsActedOnByTheNextReadOrWrite) {
  struct Case {
    const char* name;
    std::function<void(Console&)> operation;
  };
  const Case cases[] = {
      {"GetKeyCode", [](Console& c) { c.GetKeyCode(); }},
      {"WriteChar", [](Console& c) { c.WriteChar('x'); }},
      {"WriteText", [](Console& c) { c.WriteText("xy"); }},
      {"WriteText of nothing", [](Console& c) { c.WriteText(""); }},
      {"WriteNumber", [](Console& c) { c.WriteNumber(12); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessMachine machine;
    Console console(machine, kBracketedCursorValues);
    int stops = 0;
    console.SetBreakHook([&] { ++stops; });
    machine.KeysAt(0, {Typed('a')});
    machine.BreakAt(5);
    machine.KeysAt(5, {Typed('b')});
    console.HideCursor();
    console.MoveCursor(10, 5);
    console.DelayMs(10);  // the break arrives while the program waits
    EXPECT_EQ(stops, 0);
    try {
      c.operation(console);
      ADD_FAILURE() << "no exit";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.code, 255);
      EXPECT_TRUE(exit.consoleLine.empty());
    }
    EXPECT_EQ(stops, 1);
    // Both the 'a' typed before the break and the 'b' typed after it are gone, because EndOnBreak
    // clears the queue.
    EXPECT_FALSE(console.KeyWaiting());
    EXPECT_EQ(ScreenText(console.screen(), 10, 5, 3), "^C ");
    EXPECT_EQ(console.screen().cursorColumn, 1);
    EXPECT_EQ(console.CursorRow(), 6);
    // Ending on a break does not bring the cursor back; the shape the program had set stays.
    EXPECT_EQ(console.cursorShape(), kBracketedCursorValues.hidden);
    EXPECT_EQ(machine.last.screen.cells, console.screen().cells);  // shown before the end
  }
}

// With the check off, a break is an ordinary stroke in the queue: it reads as 3 in its turn,
// neither overtaking the 'a' nor dropping the 'b', and writes go on while it waits.
TEST(Console, CtrlBreakWithTheCheckOffKeepsTheOrderOfKeys) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  console.DisableBreakKey();
  machine.KeysAt(0, {Typed('a')});
  machine.BreakAt(0);
  machine.KeysAt(0, {Typed('b')});
  console.WriteText("still fine");
  EXPECT_EQ(console.GetKeyCode(), 'a');
  EXPECT_EQ(console.GetKeyCode(), 3);
  EXPECT_EQ(console.GetKeyCode(), 'b');
}

// Counts how often the console asks the machine to wait, to show that waits block rather
// than spin.
class CountingMachine : public HeadlessMachine {
 public:
  // Counts key reads and KeyWaiting as well as delays, since they also pump the machine; read the
  // count before calling them.
  void Pump(KeyQueue& keys, Micros deadline) override {
    ++pumps;
    HeadlessMachine::Pump(keys, deadline);
  }
  int pumps = 0;
};

TEST(Console, DelaySleepsOnTheClockAndKeysArriveMeanwhile) {
  CountingMachine machine;
  Console console(machine, kShadedCursorValues);
  // A zero delay returns before it presents or pumps, so neither the clock nor the count moves.
  console.DelayMs(0);
  EXPECT_EQ(machine.Now(), 0);
  EXPECT_EQ(machine.pumps, 0);
  machine.KeysAt(100, {Typed('1')});
  machine.KeysAt(200, {Extended(scan::kUp), Typed('2')});
  console.DelayMs(1000);
  EXPECT_EQ(machine.Now(), 1'000'000);
  EXPECT_LE(machine.pumps, 3);  // one wait per arrival, one for the rest
  EXPECT_TRUE(console.KeyWaiting());
  // Three strokes give four codes, as the extended one reads as 0 and then its scan code.
  const KeyCode expected[] = {'1', 0, scan::kUp, '2'};
  for (const KeyCode code : expected) {
    EXPECT_EQ(console.GetKeyCode(), code);
  }
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(machine.Now(), 1'000'000);  // KeyWaiting never waits
}

// Ten years of uptime, a clock a server's monotonic time reaches: a whole number of 1,000 s
// blocks of exactly 70,086 frames, so the frames from it fall as they do from 0.
constexpr Micros kTenYears = Micros{10} * 365 * 86'400 * 1'000'000;

TEST(Console, VerticalRetraceAtTheTextModesRefresh) {
  struct Case {
    Micros start;
    Micros seventyFrames;  // from the start to the 70th retrace
  };
  const Case cases[] = {
      {0, 998'773},  // 70 / 70.086 s, rounded up to the microsecond
      {kTenYears, 998'773},
      // A second before the end of the clock's type, off the grid of whole frames.
      {kForever - 1'000'000,
       Console::FrameStart(Console::FrameAt(kForever - 1'000'000) + 70) - (kForever - 1'000'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    HeadlessMachine machine(c.start);
    Console console(machine, kShadedCursorValues);
    // Each wait ends at the first frame start strictly after now, so a clock already on a start,
    // such as 0, still waits a whole frame. Each wait also presents once, which gives the 70
    // presents below.
    for (int i = 0; i < 70; ++i) {
      console.WaitVerticalRetrace();
    }
    EXPECT_EQ(machine.Now() - c.start, c.seventyFrames);
    EXPECT_EQ(machine.presentCount, 70u);
  }
  EXPECT_EQ(Console::FrameStart(70'086), 1'000'000'000);
  // Starts round up and FrameAt rounds down, so the two agree. Frame 64 begins at 913'163.8 us,
  // rounded up to 913'164; one microsecond earlier is still frame 63.
  EXPECT_EQ(Console::FrameAt(Console::FrameStart(64)), 64);
  EXPECT_EQ(Console::FrameAt(Console::FrameStart(64) - 1), 63);
}

// Frame numbers and starts against the exact products in 128 bits, from 0 to the type's edge:
// the frame showing at a time started at or before it, and the next one starts after it.
TEST(Console, FrameArithmeticIsExactForEveryClock) {
  using Wide = __int128;
  // The clocks sit on edges of the arithmetic. Frame 1 starts at 1'000'000'000 / 70'086 =
  // 14'268.2, rounded up to 14'269, so 14'268 still belongs to frame 0.
  const Micros clocks[] = {0,
                           1,
                           14'268,
                           14'269,
                           kTenYears - 1,
                           kTenYears,
                           kTenYears + 14'269,
                           Micros{1} << 47,  // past 4.2 years, where the product left 64 bits
                           Micros{1} << 62,
                           kForever - 1'000'000'000,
                           kForever - 1,
                           kForever};
  for (const Micros time : clocks) {
    SCOPED_TRACE(time);
    const std::int64_t frame = Console::FrameAt(time);
    EXPECT_TRUE(Wide{frame} == Wide{time} * 70'086 / 1'000'000'000);
    const auto exactStart = [](std::int64_t k) {
      // Adding 70'085, one less than the divisor, makes the integer division round up.
      return (Wide{k} * 1'000'000'000 + 70'085) / 70'086;
    };
    EXPECT_TRUE(Wide{Console::FrameStart(frame)} == exactStart(frame));
    EXPECT_LE(Console::FrameStart(frame), time);
    const Wide next = exactStart(frame + 1);
    // Compares the unclamped start: at kForever itself, FrameStart stops at the end of the range
    // and could not be later than the time.
    EXPECT_GT(next, Wide{time});
    // A start past the clock's range is never reached: it stands at the end of the range.
    EXPECT_TRUE(Wide{Console::FrameStart(frame + 1)} ==
                (next > Wide{kForever} ? Wide{kForever} : next));
  }
}

TEST(Console, KeyQueueHoldsThousandsOfKeysInOrder) {
  HeadlessMachine machine;
  Console console(machine, kShadedCursorValues);
  std::vector<KeyStroke> keys;
  for (int i = 0; i < 5000; ++i) {
    // The characters run from 32 to 231, so none is 0 and each stroke takes exactly one read. A
    // lost or swapped key shows as a wrong value at its index.
    keys.push_back(Typed(static_cast<std::uint8_t>(32 + i % 200)));
  }
  machine.KeysAt(0, keys);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(console.GetKeyCode(), 32 + i % 200) << i;
  }
  EXPECT_FALSE(console.KeyWaiting());
}

}  // namespace
}  // namespace velmora
