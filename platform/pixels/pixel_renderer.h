// The VGA text screen as pixels: 80x25 cells of 9x16, colours through the DAC, blink and cursor
// paced by the frame number at 70.086 Hz. No display code here: the window, the web page and the
// gallery all draw these same pixels.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pixels/vga_font.h"
#include "toolkit/palette.h"
#include "toolkit/screen.h"

namespace velmora {

constexpr int kScreenWidthPixels = 80 * kGlyphWidth;   // 720
constexpr int kScreenHeightPixels = 25 * kGlyphHeight;  // 400
constexpr double kVgaFrameHz = 70.086;

// A pixel is 0x00RRGGBB (8 bits a channel, the DAC's 6-bit levels widened).
using Pixel = std::uint32_t;

// The scan lines of a 16-line cell that the cursor covers, after the VGA BIOS's emulation of
// the CGA-style start/end values the programs set; none when the cursor is hidden.
struct CursorLines {
  bool visible = false;
  int first = 0;  // 0..15
  int last = 0;   // 0..15; may wrap below first as on the VGA (split cursor)
  friend bool operator==(const CursorLines&, const CursorLines&) = default;
};
CursorLines EmulateCursorShape(CursorShape shape);

// The whole screen at frame number `frame` (counted in 70.086 Hz frames since the display
// opened) into `pixels`, kScreenWidthPixels * kScreenHeightPixels of them, row after row.
void RenderScreen(const Screen& screen, const Dac& dac, CursorShape cursor, std::uint64_t frame,
                  const VgaFont& font, std::span<Pixel> pixels);

}  // namespace velmora
