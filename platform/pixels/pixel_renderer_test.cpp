// The renderer on a small made-up font: colours through the DAC, the blink and cursor phases
// over frame numbers, the cursor's lines and colour, the BIOS's cursor emulation, the two pixel
// formats and the repaint clock.
#include "platform/pixels/pixel_renderer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velmora {
namespace {

// 'X' has its top-left pixel, then rows of every other pixel; '#' fills the whole cell.
VgaFont TestFont() {
  VgaFont font;
  font.glyphs['X'][0] = 0x100;
  font.glyphs['X'][1] = 0x155;
  font.glyphs['X'][2] = 0x0AA;
  font.glyphs['#'].fill(0x1FF);
  return font;
}

struct Frame {
  std::vector<Pixel> pixels = std::vector<Pixel>(kScreenPixels);
  // The pixel at (x, y) of the cell at (column, row), all counted from 1 / 0 as on the screen.
  Pixel At(int column, int row, int x, int y) const {
    return pixels[((row - 1) * kGlyphHeight + y) * kScreenWidthPixels + (column - 1) * kGlyphWidth +
                  x];
  }
};

Frame Render(const Screen& screen, std::uint64_t frame, CursorShape cursor = {0x20, 0},
             const Dac& dac = StandardDac()) {
  Frame out;
  RenderScreen(screen, dac, cursor, frame, TestFont(), out.pixels);
  return out;
}

constexpr Pixel kBlack = 0x000000;
constexpr Pixel kBlue = 0x0000AA;
constexpr Pixel kLightGrey = 0xAAAAAA;
constexpr Pixel kYellow = 0xFFFF55;
constexpr Pixel kBrown = 0xAA5500;

TEST(PixelRenderer, WidensDacLevels) {
  struct Case {
    DacEntry colour;
    Pixel pixel;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0x000000},
      {{63, 63, 63}, 0xFFFFFF},
      {{42, 21, 0}, 0xAA5500},
      {{1, 16, 32}, 0x044182},
      {{31, 32, 33}, 0x7D8286},
      // Where repeating the top bits would give 2C 3C C3 D3: the nearest step to v/63 instead.
      {{11, 15, 48}, 0x2D3DC2},
      {{52, 0, 0}, 0xD20000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelOf(c.colour), c.pixel) << int{c.colour.red};
  }
}

TEST(PixelRenderer, WritesTheCanvasByteOrderWhenAsked) {
  Screen screen;
  screen.At(1, 1) = {'X', MakeAttribute(14, 6)};
  std::vector<Pixel> pixels(kScreenPixels);
  RenderScreen(screen, StandardDac(), kStandardCursor, 0, TestFont(), pixels,
               PixelFormat::kRgbaBytes);
  const auto bytes = [&](int x, int y) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&pixels[y * kScreenWidthPixels + x]);
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(bytes(0, 0), (std::vector<int>{0xFF, 0xFF, 0x55, 0xFF}));  // yellow
  EXPECT_EQ(bytes(1, 0), (std::vector<int>{0xAA, 0x55, 0x00, 0xFF}));  // brown
  EXPECT_EQ(bytes(9, 0), (std::vector<int>{0, 0, 0, 0xFF}));           // black, opaque
}

TEST(PixelRenderer, ColoursComeThroughTheDacEveryFrame) {
  Screen screen;
  screen.At(1, 1) = {'X', MakeAttribute(14, 6)};
  Frame frame = Render(screen, 0);
  EXPECT_EQ(frame.At(1, 1, 0, 0), kYellow);
  EXPECT_EQ(frame.At(1, 1, 1, 0), kBrown);  // colour 6 is DAC entry 20, not 6
  EXPECT_EQ(frame.At(2, 1, 0, 0), kBlack);
  for (int x = 0; x < kGlyphWidth; ++x) {
    EXPECT_EQ(frame.At(1, 1, x, 1), x % 2 == 0 ? kYellow : kBrown) << x;
    EXPECT_EQ(frame.At(1, 1, x, 2), x % 2 == 1 ? kYellow : kBrown) << x;
  }

  // Mid-fade: entries 62 (yellow) and 20 (brown) halfway to black.
  Dac dac = StandardDac();
  dac[62] = {31, 31, 10};
  dac[20] = {21, 10, 0};
  frame = Render(screen, 0, {0x20, 0}, dac);
  EXPECT_EQ(frame.At(1, 1, 0, 0), 0x7D7D28u);
  EXPECT_EQ(frame.At(1, 1, 8, 15), 0x552800u);
}

TEST(PixelRenderer, BlinkHidesTheForegroundForSixteenFramesOfThirtyTwo) {
  Screen screen;
  screen.At(1, 1) = {'#', MakeAttribute(15, 1, true)};
  screen.At(2, 1) = {'#', MakeAttribute(15, 1)};
  struct Case {
    std::uint64_t frame;
    bool shown;
  };
  const Case cases[] = {{0, true},  {15, true}, {16, false}, {31, false},
                        {32, true}, {47, true}, {48, false}, {70 * 32 + 16, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const Frame frame = Render(screen, c.frame);
    EXPECT_EQ(frame.At(1, 1, 4, 8), c.shown ? 0xFFFFFFu : kBlue);  // the background stays
    EXPECT_EQ(frame.At(2, 1, 4, 8), 0xFFFFFFu);                    // no blink bit, no blink
  }
}

TEST(PixelRenderer, CursorBlinksOnItsLinesInTheCellsForeground) {
  Screen screen;
  screen.At(10, 5) = {' ', MakeAttribute(14, 1, true)};
  screen.MoveCursor(10, 5);
  struct Case {
    std::uint64_t frame;
    bool shown;
  };
  const Case cases[] = {{0, true}, {7, true}, {8, false}, {15, false}, {16, true}, {24, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const Frame frame = Render(screen, c.frame, kStandardCursor);  // 6-7: lines 13-14
    const Pixel cursor = c.shown ? kYellow : kBlue;
    for (int x = 0; x < kGlyphWidth; ++x) {
      EXPECT_EQ(frame.At(10, 5, x, 12), kBlue);
      EXPECT_EQ(frame.At(10, 5, x, 13), cursor);
      EXPECT_EQ(frame.At(10, 5, x, 14), cursor);
      EXPECT_EQ(frame.At(10, 5, x, 15), kBlue);
    }
    EXPECT_EQ(frame.At(11, 5, 0, 13), kBlack);
  }
  // Hidden shapes draw nothing in the cursor's half of the blink.
  for (const CursorShape hidden : {CursorShape{0x20, 0x00}, CursorShape{0xFF, 0xFF}}) {
    EXPECT_EQ(Render(screen, 0, hidden).At(10, 5, 0, 13), kBlue);
  }
  screen.At(10, 5).attribute = MakeAttribute(7, 0);
  EXPECT_EQ(Render(screen, 0, CursorShape{0x07, 0x08}).At(10, 5, 0, 14), kLightGrey);
}

TEST(RepaintClock, NextFrameIsTheNextFlipOfWhatTheScreenShows) {
  Screen plain;
  Screen blinking;
  blinking.At(80, 25) = {'#', MakeAttribute(7, 0, true)};
  Screen cursorOff = plain;
  cursorOff.cursorRow = 26;  // below the screen: no cell shows it
  constexpr CursorShape kHidden{0x20, 0x00};
  constexpr CursorShape kPastEnd{0x0E, 0x8D};  // bit 5 clear, yet no lines to show
  struct Case {
    const char* what;
    const Screen& screen;
    CursorShape cursor;
    std::uint64_t frame;
    std::optional<std::uint64_t> next;
  };
  const Case cases[] = {
      {"nothing blinks", plain, kHidden, 5, std::nullopt},
      {"a shape with no lines", plain, kPastEnd, 5, std::nullopt},
      {"the cursor off the screen", cursorOff, kStandardCursor, 5, std::nullopt},
      {"blinking characters", blinking, kHidden, 0, 16},
      {"blinking characters", blinking, kHidden, 15, 16},
      {"blinking characters", blinking, kHidden, 16, 32},
      {"blinking characters", blinking, CursorShape{0xFF, 0xFF}, 40, 48},
      {"the cursor", plain, kStandardCursor, 0, 8},
      {"the cursor", plain, kStandardCursor, 15, 16},
      {"the cursor and blinking", blinking, kStandardCursor, 16, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " at frame " << c.frame);
    EXPECT_EQ(NextRepaintFrame(c.screen, c.cursor, c.frame), c.next);
    // What the clock promises: no pixel changes before the frame it names.
    const std::uint64_t until = c.next.value_or(c.frame + 64);
    const Frame drawn = Render(c.screen, c.frame, c.cursor);
    for (std::uint64_t later = c.frame + 1; later < until; ++later) {
      ASSERT_EQ(Render(c.screen, later, c.cursor).pixels, drawn.pixels) << later;
    }
    if (c.next) {
      EXPECT_NE(Render(c.screen, *c.next, c.cursor).pixels, drawn.pixels);
    }
  }
}

TEST(CursorEmulation, MovesCgaLinesIntoTheSixteenLineCell) {
  const CursorLines hidden{};
  struct Case {
    CursorShape shape;
    CursorLines lines;
  };
  const Case cases[] = {
      // The programs' own shapes.
      {{0x20, 0x00}, hidden},  // the CGA's "no cursor"
      {{0xFF, 0xFF}, hidden},  // passed on, bit 5 switches it off
      {{0x06, 0x07}, {true, 13, 14}},
      {{0x07, 0x08}, {true, 13, 14}},
      // Short cursors keep their height and end on line 14.
      {{7, 7}, {true, 14, 14}},
      {{5, 7}, {true, 12, 14}},
      {{4, 5}, {true, 13, 14}},
      // Tall cursors: from near the top down to the bottom, or the lower half.
      {{0, 7}, {true, 0, 15}},
      {{2, 7}, {true, 2, 15}},
      {{3, 7}, {true, 8, 15}},
      {{1, 12}, {true, 1, 15}},
      // At the top of the cell, the same lines in both.
      {{0, 3}, {true, 0, 3}},
      {{1, 2}, {true, 1, 2}},
      {{2, 2}, {true, 2, 2}},
      // The CGA's two-part cursor becomes end line to bottom; with end 0 nothing shows.
      {{6, 2}, {true, 2, 15}},
      {{6, 0}, hidden},
      // Not CGA values: straight to the registers.
      {{0x60, 0x05}, hidden},          // bits 6-5 = 11: bit 5 is set, off
      {{0x40, 0x0E}, {true, 0, 14}},   // bit 6 alone: lines 0-14
      {{0x0D, 0x2E}, {true, 13, 14}},  // skew bits in the end are not lines
      {{0x0E, 0x8D}, hidden},          // start past end
      {{0x50, 0x9F}, hidden},          // start past the cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.shape.start} << " " << int{c.shape.end});
    EXPECT_EQ(EmulateCursorShape(c.shape), c.lines);
  }
}

}  // namespace
}  // namespace velmora
