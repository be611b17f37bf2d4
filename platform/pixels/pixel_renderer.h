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

constexpr int kScreenWidthPixels = 80 * kGlyphWidth;    // 720
constexpr int kScreenHeightPixels = 25 * kGlyphHeight;  // 400
constexpr int kScreenPixels = kScreenWidthPixels * kScreenHeightPixels;

// A pixel is 0x00RRGGBB (8 bits a channel, the DAC's 6-bit levels widened).
using Pixel = std::uint32_t;

// A DAC colour as a pixel: each 6-bit level v widened to 8 bits as (v << 2) | (v >> 4), so 0
// stays black and 63 becomes full 255.
constexpr Pixel PixelOf(DacEntry colour) {
  const auto widen = [](unsigned v) { return ((v & 63u) << 2) | ((v & 63u) >> 4); };
  return (widen(colour.red) << 16) | (widen(colour.green) << 8) | widen(colour.blue);
}

// The scan lines of a 16-line cell that the cursor covers, first..last (first <= last), after the
// VGA BIOS's emulation of the CGA-style start/end values the programs set; none when hidden.
struct CursorLines {
  bool visible = false;
  int first = 0;  // 0..15
  int last = 0;   // first..15
  friend bool operator==(const CursorLines&, const CursorLines&) = default;
};
CursorLines EmulateCursorShape(CursorShape shape);

// The blink phases at frame number `frame`: the VGA's frame counter shows blinking characters
// for 16 frames and hides them for 16, and shows the cursor for 8 frames and hides it for 8.
constexpr bool BlinkingCharactersShown(std::uint64_t frame) { return (frame & 16) == 0; }
constexpr bool CursorShown(std::uint64_t frame) { return (frame & 8) == 0; }

// The whole screen at frame number `frame` (counted in 70.086 Hz frames since the display
// opened) into `pixels`, kScreenPixels of them, row after row.
void RenderScreen(const Screen& screen, const Dac& dac, CursorShape cursor, std::uint64_t frame,
                  const VgaFont& font, std::span<Pixel> pixels);

}  // namespace velmora
