// The font as loaded from Debian's fonts-pc: glyph rows against the VGA's, the ninth column,
// the blank glyphs, no grey and the missing-font message.
#include "platform/pixels/vga_font.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pixels/vga_font_loader.h"

namespace velmora {
namespace {

const VgaFont& Font() {
  static const VgaFontResult loaded = LoadVgaFont();
  if (const auto* error = std::get_if<std::string>(&loaded)) {
    ADD_FAILURE() << *error;
    static const VgaFont empty;
    return empty;
  }
  return std::get<VgaFont>(loaded);
}

// Nine pixels as '#' and '.', leftmost first.
std::string Picture(GlyphRow row) {
  std::string text;
  for (int bit = 8; bit >= 0; --bit) {
    text += (row >> bit) & 1 ? '#' : '.';
  }
  return text;
}

std::vector<std::string> Pictures(const Glyph& glyph) {
  std::vector<std::string> rows;
  for (const GlyphRow row : glyph) {
    rows.push_back(Picture(row));
  }
  return rows;
}

TEST(VgaFont, GlyphsSitInTheCellAsOnTheVga) {
  struct Case {
    std::uint8_t byte;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {'A',
       {".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..", "##...##..",
        "#######..", "##...##..", "##...##..", "##...##..", "##...##..", ".........", ".........",
        ".........", "........."}},
      // The descender reaches row 14 below a baseline after row 11.
      {'g',
       {".........", ".........", ".........", ".........", ".........", ".###.##..", "##..##...",
        "##..##...", "##..##...", "##..##...", "##..##...", ".#####...", "....##...", "##..##...",
        ".####....", "........."}},
      // Box drawing: the line runs on into the ninth column.
      {0xC5,
       {"...##....", "...##....", "...##....", "...##....", "...##....", "...##....", "...##....",
        "#########", "...##....", "...##....", "...##....", "...##....", "...##....", "...##....",
        "...##....", "...##...."}},
      {0xDB, std::vector<std::string>(16, "#########")},
      // Outside C0h-DFh the ninth column stays background, even for a shade that fills the cell.
      {0xB2,
       {"##.###.#.", ".###.###.", "##.###.#.", ".###.###.", "##.###.#.", ".###.###.", "##.###.#.",
        ".###.###.", "##.###.#.", ".###.###.", "##.###.#.", ".###.###.", "##.###.#.", ".###.###.",
        "##.###.#.", ".###.###."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Pictures(Font().glyphs[c.byte]), c.rows);
  }
}

TEST(VgaFont, NinthColumnRepeatsTheEighthOnlyForLineGraphics) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    for (const GlyphRow row : Font().glyphs[byte]) {
      const bool eighth = (row & 0x002) != 0;
      const bool ninth = (row & 0x001) != 0;
      EXPECT_EQ(ninth, byte >= 0xC0 && byte <= 0xDF && eighth);
    }
  }
}

TEST(VgaFont, NulSpaceAndByte255AreBlank) {
  for (const int byte : {0x00, 0x20, 0xFF}) {
    EXPECT_EQ(Font().glyphs[byte], Glyph{}) << byte;
  }
  // Not the whole table: the loader found real glyphs.
  EXPECT_NE(Font().glyphs['A'], Glyph{});
}

TEST(VgaFont, RendersWithoutGrey) {
  const auto coverage = LoadVgaFontCoverage(kVgaFontPath);
  ASSERT_TRUE(std::holds_alternative<VgaFontCoverage>(coverage)) << std::get<std::string>(coverage);
  for (int byte = 0; byte < 256; ++byte) {
    for (const std::uint8_t level : std::get<VgaFontCoverage>(coverage)[byte]) {
      ASSERT_TRUE(level == 0 || level == 255) << "byte " << byte << " has grey " << int{level};
    }
  }
}

// The table's own rules on made-up coverage: half coverage is the threshold, and the ninth
// column comes from the eighth (line graphics) or is background, whatever the font drew there.
TEST(VgaFont, TableThresholdsAndMakesTheNinthColumn) {
  VgaFontCoverage coverage{};
  for (const int byte : {0x41, 0xC4}) {
    coverage[byte][0 * kGlyphWidth + 0] = 0x80;
    coverage[byte][0 * kGlyphWidth + 1] = 0x7F;
    coverage[byte][1 * kGlyphWidth + 7] = 0xFF;
    coverage[byte][2 * kGlyphWidth + 8] = 0xFF;
  }
  const VgaFont font = FontFromCoverage(coverage);
  EXPECT_EQ(Picture(font.glyphs['A'][0]), "#........");
  EXPECT_EQ(Picture(font.glyphs['A'][1]), ".......#.");
  EXPECT_EQ(Picture(font.glyphs['A'][2]), ".........");
  EXPECT_EQ(Picture(font.glyphs[0xC4][1]), ".......##");
  EXPECT_EQ(Picture(font.glyphs[0xC4][2]), ".........");
}

TEST(VgaFont, MissingFontNamesThePackage) {
  const VgaFontResult loaded = LoadVgaFont("/nonexistent/Px_IBM_VGA9.ttf");
  ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
  const std::string& message = std::get<std::string>(loaded);
  EXPECT_NE(message.find("fonts-pc"), std::string::npos) << message;
  EXPECT_NE(message.find("/nonexistent/Px_IBM_VGA9.ttf"), std::string::npos) << message;
}

}  // namespace
}  // namespace velmora
