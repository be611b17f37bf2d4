// The table vga_font_table compiled in is the font as the loader reads it.
#include "platform/pixels/built_in_vga_font.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(BuiltInVgaFont, IsTheLoadedFont) {
  const VgaFontResult loaded = LoadVgaFont();
  ASSERT_TRUE(std::holds_alternative<VgaFont>(loaded)) << std::get<std::string>(loaded);
  EXPECT_EQ(BuiltInVgaFont(), std::get<VgaFont>(loaded));
}

}  // namespace
}  // namespace velmora
