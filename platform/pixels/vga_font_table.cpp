// vga_font_table FONT.ttf OUT.cpp: loads the VGA font as the window does and writes the table as
// C++ data defining BuiltInVgaFont(), so a build without FreeType or the font file has the same
// glyphs. The output is made at build time and never kept in the source tree.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/pixels/vga_font.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vga_font_table FONT.ttf OUT.cpp\n";
    return 2;
  }
  const velmora::VgaFontResult loaded = velmora::LoadVgaFont(argv[1]);
  if (const auto* error = std::get_if<std::string>(&loaded)) {
    std::cerr << "vga_font_table: " << *error << "\n";
    return 1;
  }
  const velmora::VgaFont& font = std::get<velmora::VgaFont>(loaded);

  std::ostringstream text;
  text << "// Made by vga_font_table from the VGA font; rows of 9 pixels, bit 8 leftmost.\n"
          "#include \"platform/pixels/built_in_vga_font.h\"\n\n"
          "namespace velmora {\nnamespace {\n\n"
          "constexpr GlyphRow kRows[256][kGlyphHeight] = {\n";
  char number[8];
  for (int byte = 0; byte < 256; ++byte) {
    text << "    {";
    for (int row = 0; row < velmora::kGlyphHeight; ++row) {
      std::snprintf(number, sizeof number, "0x%03X", font.glyphs[byte][row]);
      text << (row == 0 ? "" : ", ") << number;
    }
    std::snprintf(number, sizeof number, "%02X", byte);
    text << "},  // " << number << "h\n";
  }
  text << "};\n\n"
          "VgaFont MakeFont() {\n"
          "  VgaFont font;\n"
          "  for (int byte = 0; byte < 256; ++byte) {\n"
          "    for (int row = 0; row < kGlyphHeight; ++row) {\n"
          "      font.glyphs[byte][row] = kRows[byte][row];\n"
          "    }\n"
          "  }\n"
          "  return font;\n"
          "}\n\n"
          "}  // namespace\n\n"
          "const VgaFont& BuiltInVgaFont() {\n"
          "  static const VgaFont font = MakeFont();\n"
          "  return font;\n"
          "}\n\n"
          "}  // namespace velmora\n";

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text.str();
  out.close();
  if (!out) {
    std::cerr << "vga_font_table: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
