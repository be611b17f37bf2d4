// The VGA's 9x16 text-mode glyphs as plain data: for each of the 256 code page 437 bytes, 16
// rows of 9 pixels. The table is filled from a font file when a display opens (or at build time
// for the web page); the renderer only reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace velmora {

constexpr int kGlyphWidth = 9;
constexpr int kGlyphHeight = 16;

// One glyph row: bit 8 is the leftmost pixel, bit 0 the ninth column.
using GlyphRow = std::uint16_t;
using Glyph = std::array<GlyphRow, kGlyphHeight>;

struct VgaFont {
  std::array<Glyph, 256> glyphs{};
  friend bool operator==(const VgaFont&, const VgaFont&) = default;
};

// Where Debian's fonts-pc package puts the VGA's 9x16 font.
constexpr const char* kVgaFontPath = "/usr/share/fonts/pc/Px_IBM_VGA9.ttf";

// The font, or a message for the person running the program (naming the package to install).
// Defined in the vga_font_loader library (FreeType), not in the renderer's.
using VgaFontResult = std::variant<VgaFont, std::string>;
VgaFontResult LoadVgaFont(const std::string& path = kVgaFontPath);

}  // namespace velmora
