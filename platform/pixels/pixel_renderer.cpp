// Composes the 720x400 pixels of the text screen from cells, the font table and the DAC, and
// turns the programs' cursor values into scan lines as the VGA BIOS does.
#include "platform/pixels/pixel_renderer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace velmora {
namespace {

constexpr int kBottomLine = kGlyphHeight - 1;  // 15

// Four pixels of a glyph row as masks, all ones where the glyph sets the pixel (bit 3 leftmost).
constexpr std::array<std::array<Pixel, 4>, 16> kNibbleMasks = [] {
  std::array<std::array<Pixel, 4>, 16> masks{};
  for (unsigned n = 0; n < 16; ++n) {
    for (unsigned x = 0; x < 4; ++x) {
      masks[n][x] = (n >> (3 - x)) & 1 ? 0xFFFFFFFFu : 0u;
    }
  }
  return masks;
}();

// Whether the cursor is drawn at all in the shown half of its blink: switched on, and in a cell of
// the screen.
bool CursorOnScreen(const Screen& screen, CursorShape cursor) {
  return EmulateCursorShape(cursor).visible && screen.cursorColumn >= 1 &&
         screen.cursorColumn <= kScreenColumns && screen.cursorRow >= 1 &&
         screen.cursorRow <= kScreenRows;
}

}  // namespace

// Cursor emulation. Programs written for the CGA give INT 10h function 01h start and end lines
// of an 8-line cell (the CGA's underline is 6-7); the VGA's cell has 16 lines, so its BIOS moves
// the values into the taller cell before it writes them to the CRT controller's cursor start
// (0Ah) and end (0Bh) registers:
//
//   1. Start bits 6-5 = 01 is the CGA's "no cursor": the cursor is switched off.
//   2. Values with any of bits 7-5 set in either byte are not CGA lines and go to the registers
//      unchanged. The start register's bit 5 switches the cursor off; otherwise bits 4-0 of each
//      are the lines (the end register's bits 6-5, the cursor skew, are not used in text mode).
//   3. An end before the start (the CGA's two-part cursor): with end 0 the values go unchanged;
//      otherwise the cursor runs from the end line to the bottom of the cell.
//   4. A cursor ending in lines 0-3 sits at the top of the cell, the same in both; unchanged.
//   5. A tall cursor (its end more than two lines below its start): starting in lines 0-2 it is
//      stretched down to the bottom line; starting lower, it becomes the lower half of the cell
//      (lines 8-15).
//   6. A short cursor keeps its height and moves down to end on line 14, one line above the
//      bottom, where the VGA's own underline is: 6-7 becomes 13-14.
//
// The CRT controller then shows the lines from start to end of every cell; a start past the end,
// or past the cell's last line, shows nothing, and an end past the last line stops there.
CursorLines EmulateCursorShape(CursorShape shape) {
  int start = shape.start;
  int end = shape.end;
  if ((start & 0x60) == 0x20) {
    return {};
  }
  if (((start | end) & 0xE0) == 0) {
    if (end < start) {
      if (end != 0) {
        start = end;
        end = kBottomLine;
      }
    } else if (end > 3) {
      if (start + 2 < end) {
        start = start > 2 ? (kBottomLine + 1) / 2 : start;
        end = kBottomLine;
      } else {
        start = kBottomLine - 1 - (end - start);
        end = kBottomLine - 1;
      }
    }
  }
  if ((start & 0x20) != 0) {
    return {};
  }
  start &= 0x1F;
  end &= 0x1F;
  if (start > end || start > kBottomLine) {
    return {};
  }
  return {true, start, end > kBottomLine ? kBottomLine : end};
}

void RenderScreen(const Screen& screen, const Dac& dac, CursorShape cursor, std::uint64_t frame,
                  const VgaFont& font, std::span<Pixel> pixels, PixelFormat format) {
  assert(pixels.size() >= static_cast<std::size_t>(kScreenPixels));
  // The format decides only these sixteen values: everything below copies and masks them whole.
  std::array<Pixel, 16> colours;
  for (int n = 0; n < 16; ++n) {
    colours[n] = PixelOf(ColourOf(dac, n), format);
  }
  const bool blinkShown = BlinkingCharactersShown(frame);

  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const ScreenCell& cell = screen.cells[row * kScreenColumns + column];
      const Pixel background = colours[BackgroundOf(cell.attribute)];
      const Pixel foreground = colours[ForegroundOf(cell.attribute)];
      // In the hidden half of the blink the cell is drawn as if its glyph were blank.
      const bool glyphShown = blinkShown || !BlinksIn(cell.attribute);
      const Glyph& glyph = font.glyphs[glyphShown ? cell.character : 0];
      Pixel* out = pixels.data() + (row * kGlyphHeight) * kScreenWidthPixels + column * kGlyphWidth;
      const Pixel difference = foreground ^ background;
      for (int line = 0; line < kGlyphHeight; ++line, out += kScreenWidthPixels) {
        const unsigned bits = glyph[line];
        const Pixel* high = kNibbleMasks[bits >> 5].data();
        const Pixel* low = kNibbleMasks[(bits >> 1) & 15].data();
        for (int x = 0; x < 4; ++x) {
          out[x] = background ^ (difference & high[x]);
          out[4 + x] = background ^ (difference & low[x]);
        }
        out[8] = bits & 1 ? foreground : background;
      }
    }
  }

  // The cursor is drawn over the cell in its foreground colour, whether or not the character
  // is in the hidden half of its own blink.
  const CursorLines lines = EmulateCursorShape(cursor);
  const int column = screen.cursorColumn - 1;
  const int row = screen.cursorRow - 1;
  if (CursorOnScreen(screen, cursor) && CursorShown(frame)) {
    const Pixel colour =
        colours[ForegroundOf(screen.cells[row * kScreenColumns + column].attribute)];
    for (int line = lines.first; line <= lines.last; ++line) {
      Pixel* out =
          pixels.data() + (row * kGlyphHeight + line) * kScreenWidthPixels + column * kGlyphWidth;
      for (int x = 0; x < kGlyphWidth; ++x) {
        out[x] = colour;
      }
    }
  }
}

std::optional<std::uint64_t> NextRepaintFrame(const Screen& screen, CursorShape cursor,
                                              std::uint64_t frame) {
  std::uint64_t period = 0;
  if (CursorOnScreen(screen, cursor)) {
    period = 8;
  } else if (std::any_of(screen.cells.begin(), screen.cells.end(),
                         [](const ScreenCell& cell) { return BlinksIn(cell.attribute); })) {
    period = 16;
  } else {
    return std::nullopt;
  }
  return (frame / period + 1) * period;
}

bool SamePicture(const Screen& a, const Dac& aDac, CursorShape aCursor, const Screen& b,
                 const Dac& bDac, CursorShape bCursor) {
  return aCursor == bCursor && a.cursorColumn == b.cursorColumn && a.cursorRow == b.cursorRow &&
         std::memcmp(a.cells.data(), b.cells.data(), sizeof a.cells) == 0 &&
         std::memcmp(aDac.data(), bDac.data(), sizeof aDac) == 0;
}

}  // namespace velmora
