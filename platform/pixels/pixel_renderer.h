// The VGA text screen as pixels: 80x25 cells of 9x16, colours through the DAC, blink and cursor
// paced by the frame number at 70.086 Hz. No display code here: the window, the web page and the
// gallery all draw these same pixels.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/pixels/vga_font.h"
#include "toolkit/palette.h"
#include "toolkit/screen.h"

namespace velmora {

constexpr int kScreenWidthPixels = 80 * kGlyphWidth;    // 720
constexpr int kScreenHeightPixels = 25 * kGlyphHeight;  // 400
constexpr int kScreenPixels = kScreenWidthPixels * kScreenHeightPixels;

// A pixel: 8 bits a channel, the DAC's 6-bit levels widened by EightBitLevel, in one of two
// layouts.
using Pixel = std::uint32_t;

enum class PixelFormat {
  kXrgb,       // 0x00RRGGBB as a number: SDL's RGB888 (the window), the gallery's PNGs
  kRgbaBytes,  // red, green, blue, 255 in that order in memory: a canvas's ImageData
};

// A DAC colour as a pixel.
constexpr Pixel PixelOf(DacEntry colour, PixelFormat format = PixelFormat::kXrgb) {
  const auto red = static_cast<Pixel>(EightBitLevel(colour.red));
  const auto green = static_cast<Pixel>(EightBitLevel(colour.green));
  const auto blue = static_cast<Pixel>(EightBitLevel(colour.blue));
  if (format == PixelFormat::kXrgb) {
    return (red << 16) | (green << 8) | blue;
  }
  if constexpr (std::endian::native == std::endian::little) {
    return 0xFF000000u | (blue << 16) | (green << 8) | red;
  } else {
    return (red << 24) | (green << 16) | (blue << 8) | 0xFFu;
  }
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
// opened) into `pixels`, kScreenPixels of them, row after row, in the display's pixel format.
void RenderScreen(const Screen& screen, const Dac& dac, CursorShape cursor, std::uint64_t frame,
                  const VgaFont& font, std::span<Pixel> pixels,
                  PixelFormat format = PixelFormat::kXrgb);

// The displays' repaint clock. A picture drawn at frame `frame` stays right until the frame
// this returns, the next at which a blink or cursor phase flips (the next multiple of 8 while
// the cursor shows on the screen, else of 16 while any character blinks); nothing when the
// picture stays as it is until the program changes it.
std::optional<std::uint64_t> NextRepaintFrame(const Screen& screen, CursorShape cursor,
                                              std::uint64_t frame);

// Whether two states give the same picture at every frame (every cell, the cursor, the DAC),
// so that a display may skip a present that changes nothing.
bool SamePicture(const Screen& a, const Dac& aDac, CursorShape aCursor, const Screen& b,
                 const Dac& bDac, CursorShape bCursor);

}  // namespace velmora
