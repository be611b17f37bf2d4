// Reads the VGA's 9x16 text-mode glyphs from a pixel-outline font with FreeType. The font's
// outlines sit on a 16-pixel grid, so at 16 pixels every pixel is either fully covered or not;
// the coverage is still thresholded, so a font that is not quite on the grid cannot put grey
// into the table.
#include "platform/pixels/vga_font_loader.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <cstdio>

#include "toolkit/cp437.h"

namespace velmora {
namespace {

// The VGA's character generator gives eight pixels a row; the ninth column is made by the
// attribute controller: for the line-graphics bytes C0h-DFh it repeats the eighth pixel, so
// horizontal lines join across cells, and for every other byte it is background.
bool RepeatsEighthColumn(int byte) { return byte >= 0xC0 && byte <= 0xDF; }

// The face at 16 pixels; closes itself.
class Face {
 public:
  ~Face() {
    if (face_ != nullptr) {
      FT_Done_Face(face_);
    }
    if (library_ != nullptr) {
      FT_Done_FreeType(library_);
    }
  }
  std::string Open(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0) {
      return "cannot start FreeType";
    }
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
      return "cannot read the VGA font " + path;
    }
    if (FT_Set_Pixel_Sizes(face_, 0, kGlyphHeight) != 0) {
      return "the VGA font " + path + " cannot be set to 16 pixels";
    }
    return "";
  }
  FT_Face Get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace

std::variant<VgaFontCoverage, std::string> LoadVgaFontCoverage(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return "the VGA font " + path +
           " is missing: install Debian's package fonts-pc (apt install fonts-pc)";
  }
  Face face;
  if (std::string error = face.Open(path); !error.empty()) {
    return error;
  }
  // The cell: 16 pixels from ascender to descender, the baseline below the ascender's rows (12
  // on the VGA: capitals fill rows 2-11, descenders reach row 14).
  const FT_Size_Metrics& metrics = face.Get()->size->metrics;
  const int ascender = static_cast<int>(metrics.ascender >> 6);
  const int descender = static_cast<int>(-(metrics.descender >> 6));
  if (ascender + descender != kGlyphHeight) {
    return "the VGA font " + path + " is not 16 pixels tall";
  }

  VgaFontCoverage coverage{};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t codePoint = UnicodeOfCp437(static_cast<std::uint8_t>(byte));
    if (codePoint == 0) {
      continue;  // the ROM's glyph 0 is blank
    }
    const FT_UInt index = FT_Get_Char_Index(face.Get(), codePoint);
    if (index == 0) {
      char name[8];
      std::snprintf(name, sizeof name, "%02Xh", byte);
      return "the VGA font " + path + " has no glyph for byte " + name;
    }
    if (FT_Load_Glyph(face.Get(), index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
      return "the VGA font " + path + " cannot render a glyph";
    }
    const FT_GlyphSlot slot = face.Get()->glyph;
    if ((slot->advance.x >> 6) != kGlyphWidth) {
      return "the VGA font " + path + " is not 9 pixels wide";
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
      return "the VGA font " + path + " renders in an unexpected pixel mode";
    }
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      const int row = ascender - slot->bitmap_top + static_cast<int>(y);
      for (unsigned x = 0; x < bitmap.width; ++x) {
        const int column = slot->bitmap_left + static_cast<int>(x);
        if (row < 0 || row >= kGlyphHeight || column < 0 || column >= kGlyphWidth) {
          continue;
        }
        coverage[byte][row * kGlyphWidth + column] = bitmap.buffer[y * bitmap.pitch + x];
      }
    }
  }
  return coverage;
}

VgaFont FontFromCoverage(const VgaFontCoverage& coverage) {
  VgaFont font;
  for (int byte = 0; byte < 256; ++byte) {
    for (int row = 0; row < kGlyphHeight; ++row) {
      GlyphRow bits = 0;
      for (int column = 0; column < 8; ++column) {
        if (coverage[byte][row * kGlyphWidth + column] >= 0x80) {
          bits |= static_cast<GlyphRow>(1u << (8 - column));
        }
      }
      if (RepeatsEighthColumn(byte) && (bits & 0x002) != 0) {
        bits |= 0x001;
      }
      font.glyphs[byte][row] = bits;
    }
  }
  return font;
}

VgaFontResult LoadVgaFont(const std::string& path) {
  auto coverage = LoadVgaFontCoverage(path);
  if (auto* error = std::get_if<std::string>(&coverage)) {
    return *error;
  }
  return FontFromCoverage(std::get<VgaFontCoverage>(coverage));
}

}  // namespace velmora
