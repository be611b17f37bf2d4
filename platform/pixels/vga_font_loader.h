// The steps of LoadVgaFont, for the tests and the build-time table: the font's coverage as
// FreeType renders it, and the table made from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "platform/pixels/vga_font.h"

namespace velmora {

// For each byte, 16 rows of 9 coverage values (0 = background, 255 = fully covered), row after
// row, with the glyph placed in its cell as the VGA places it.
using GlyphCoverage = std::array<std::uint8_t, kGlyphWidth * kGlyphHeight>;
using VgaFontCoverage = std::array<GlyphCoverage, 256>;

std::variant<VgaFontCoverage, std::string> LoadVgaFontCoverage(const std::string& path);

// Thresholds the coverage at half and makes the ninth column as the VGA does.
VgaFont FontFromCoverage(const VgaFontCoverage& coverage);

}  // namespace velmora
